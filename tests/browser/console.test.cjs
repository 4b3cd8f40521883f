// Drives the operator console as an operator would, in headless Chromium.
'use strict';
const { chromium } = require('playwright-core');
const fs = require('fs');

const url = process.env.KVT_CONSOLE_URL;
const portaHTTP = process.env.KVT_PORTA_HTTP;
const banco = process.env.KVT_BANCO;
// Every step waits for what it expects to see, as long as a loaded machine
// may need; the bound is only reached when it never shows.
const kEsperaGenerosa = 120000;
const espera = { timeout: kEsperaGenerosa };

async function statusMostra(page, palavra) {
  await page.locator('#pnlStatusConexao').filter({ hasText: new RegExp('^' + palavra + '$') }).waitFor(espera);
  await page.locator('#pnlRodaPe').filter({ hasText: 'Status da conexão: ' + palavra }).waitFor(espera);
}

async function main() {
  fs.mkdirSync(process.env.KVT_PERFIL, { recursive: true });
  const contexto = await chromium.launchPersistentContext(process.env.KVT_PERFIL, {
    executablePath: process.env.CHROMIUM,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  let falhas = 0;
  const passos = [];
  try {
    contexto.setDefaultTimeout(kEsperaGenerosa);
    const page = contexto.pages()[0] || await contexto.newPage();
    await page.goto(url);
    await statusMostra(page, 'PARADA');
    passos.push('console aberto, PARADA');

    // A database that does not exist: the check's message, the service stays stopped.
    await page.fill('#edtPortaHTTP', portaHTTP);
    await page.fill('#edtCaminhoBancoDados', banco + '.nao-existe.fdb');
    await page.click('#btnAtivarServidor');
    await page.locator('#mensagemTexto').filter({ hasText: 'não foi encontrado' }).waitFor(espera);
    await statusMostra(page, 'PARADA');
    passos.push('caminho inexistente recusado');

    await page.fill('#edtCaminhoBancoDados', banco);
    await page.click('#btnAtivarServidor');
    await statusMostra(page, 'ATIVA');
    passos.push('servidor ATIVA');

    await page.click('#btnRealizarBackup');
    await page.click('#aba-eventos');
    await page.locator('#memLogs').filter({ hasText: 'Backup do banco de dados foi realizado com sucesso!' }).waitFor(espera);
    passos.push('backup no log');

    await page.click('#aba-configuracoes');
    await page.click('#btnPararServidor');
    await statusMostra(page, 'PARADA');
    await page.click('#aba-eventos');
    await page.locator('#memLogs').filter({ hasText: 'Servidor parado.' }).waitFor(espera);
    passos.push('servidor PARADA');
  } catch (e) {
    falhas = 1;
    console.error(e.message);
  } finally {
    await contexto.close();
  }
  for (const p of passos) console.log('ok - ' + p);
  console.log((falhas ? 0 : 1) + ' passed, ' + falhas + ' failed');
  process.exit(falhas ? 1 : 0);
}

main().catch((e) => { console.error(e); process.exit(1); });

/*
 * Holds the console's page, style sheet and script as text compiled into the program, so serving
 * them reads no file from disk. Only the page varies: PaginaConsole writes the token into a meta
 * tag, and the script takes it from there and sends it with its API calls. After that the script
 * does the work, polling the state and the log and turning button clicks into POSTs. The three
 * texts depend on each other through element ids and class names, and the script depends on the
 * API's paths and JSON field names, so a renaming has to be made on both sides.
 */
#include "server/console/pagina_console.h"

namespace kvt::server::console {
namespace {

// Has to equal the text in the page's meta tag byte for byte, because PaginaConsole finds it by
// plain search. The page holds it once; a second copy placed elsewhere in the markup would reach
// the browser unreplaced, since only the first match is exchanged.
constexpr std::string_view kMarcaToken = "@TOKEN@";

// The window's layout: three tabs, the footer with the connection status.
// The script fills every value; nothing here comes from outside but the
// token, which is hexadecimal.
constexpr std::string_view kPagina = R"HTML(<!DOCTYPE html>
<html lang="pt-BR">
<head>
<meta charset="utf-8">
<meta name="kvt-token" content="@TOKEN@">
<title>Servidor DataSnap</title>
<link rel="stylesheet" href="/console/console.css">
<script src="/console/console.js" defer></script>
</head>
<body>
<main id="janela">
  <h1>Servidor DataSnap</h1>
  <nav id="abas" role="tablist">
    <button type="button" role="tab" id="aba-configuracoes" data-pagina="configuracoes" aria-selected="true">Configurações</button>
    <button type="button" role="tab" id="aba-eventos" data-pagina="eventos" aria-selected="false">Eventos</button>
    <button type="button" role="tab" id="aba-conexoes" data-pagina="conexoes" aria-selected="false">Conexões</button>
  </nav>

  <section id="configuracoes" class="pagina" role="tabpanel">
    <div class="campos">
      <label for="edtPorta">Porta</label>
      <input id="edtPorta" type="text" inputmode="numeric" autocomplete="off">
      <label for="edtPortaHTTP">Porta HTTP</label>
      <input id="edtPortaHTTP" type="text" inputmode="numeric" autocomplete="off">
      <label for="cboSGDB">Banco de dados</label>
      <select id="cboSGDB"></select>
      <label for="edtCaminhoBancoDados">Caminho do banco de dados</label>
      <input id="edtCaminhoBancoDados" type="text" autocomplete="off" spellcheck="false">
    </div>
    <div class="servidor">
      <button type="button" id="btnAtivarServidor">Ativar servidor</button>
      <button type="button" id="btnPararServidor">Parar servidor</button>
      <button type="button" id="btnEncerrarAForca" hidden>Encerrar à força</button>
      <div id="pnlStatusConexao" aria-live="polite" title="Status da conexão">PARADA</div>
    </div>
    <div class="manutencao">
      <button type="button" id="btnTabelasFixas">Recarregar Tabelas Fixas</button>
      <button type="button" id="btnDispararAvisos">Disparar Avisos</button>
      <button type="button" id="btnRealizarBackup">Realizar Backup</button>
      <button type="button" id="btnGerarIniMD5">Gerar INI MD-5</button>
    </div>
    <div id="progresso" hidden>
      <div id="progressoTexto"></div>
      <progress id="progressoBarra"></progress>
    </div>
    <div id="mensagem" role="alert" hidden>
      <span id="mensagemTexto"></span>
      <button type="button" id="btnMensagemOk">OK</button>
    </div>
  </section>

  <section id="eventos" class="pagina" role="tabpanel" hidden>
    <pre id="memLogs" tabindex="0"></pre>
  </section>

  <section id="conexoes" class="pagina" role="tabpanel" hidden>
    <table id="grdConexoes">
      <thead><tr><th>IP</th><th>Data e hora da conexão</th></tr></thead>
      <tbody></tbody>
    </table>
  </section>

  <footer id="pnlRodaPe">Status da conexão: PARADA</footer>
</main>
</body>
</html>
)HTML";

// The class "ativa" is set by the script's mostrarEstado on the status panel and the footer, and
// turns them from maroon to navy. The rule for #mensagem[hidden] is needed because #mensagem sets
// display: flex, which outweighs the browser's own rule for the hidden attribute: without it the
// empty message box would stay on screen. The sheet is served under its own path, as the
// Content-Security-Policy sent with the page admits no inline style. The id selectors follow the
// ids in kPagina, and renaming one there silently drops its style.
constexpr std::string_view kEstilo = R"CSS(
body { font-family: Tahoma, Verdana, sans-serif; font-size: 14px; background: #f0f0f0; margin: 0; }
#janela { max-width: 820px; margin: 24px auto; background: #fff; border: 1px solid #999; }
h1 { font-size: 15px; margin: 0; padding: 6px 10px; background: #dde4ee; border-bottom: 1px solid #999; }
#abas { display: flex; gap: 2px; padding: 8px 8px 0; border-bottom: 1px solid #999; }
#abas button { border: 1px solid #999; border-bottom: none; background: #e8e8e8; padding: 4px 14px; cursor: pointer; }
#abas button[aria-selected="true"] { background: #fff; font-weight: bold; }
.pagina { padding: 12px; min-height: 320px; }
.campos { display: grid; grid-template-columns: 200px 1fr; gap: 6px 10px; align-items: center; }
.campos input, .campos select { padding: 3px; font: inherit; }
.servidor, .manutencao { display: flex; gap: 8px; align-items: center; margin-top: 14px; flex-wrap: wrap; }
button { font: inherit; padding: 5px 12px; }
button:disabled { opacity: 0.45; cursor: default; }
input[readonly] { background: #eee; }
#btnAtivarServidor { font-weight: bold; color: navy; }
#btnPararServidor, #btnEncerrarAForca { font-weight: bold; color: maroon; }
#btnEncerrarAForca[hidden] { display: none; }
#pnlStatusConexao { min-width: 110px; text-align: center; padding: 6px; font-weight: bold; color: #fff; background: maroon; }
#pnlStatusConexao.ativa { background: navy; }
#progresso { margin-top: 14px; }
#progresso progress { width: 100%; height: 18px; }
#progressoTexto { background: #000; color: #fff; font-weight: bold; padding: 4px 8px; }
#mensagem { margin-top: 14px; padding: 8px; border: 1px solid #c90; background: #fff8e0; display: flex; gap: 10px; align-items: center; }
#mensagem[hidden], #progresso[hidden] { display: none; }
#mensagemTexto { flex: 1; white-space: pre-wrap; }
#memLogs { height: 360px; overflow: scroll; margin: 0; padding: 6px; border: 1px solid #999; background: #fff; font-size: 12px; white-space: pre; }
#grdConexoes { border-collapse: collapse; width: 100%; }
#grdConexoes th, #grdConexoes td { border: 1px solid #999; padding: 3px 8px; text-align: left; }
#pnlRodaPe { border-top: 1px solid #999; padding: 6px 10px; font-weight: bold; color: maroon; }
#pnlRodaPe.ativa { color: navy; }
)CSS";

// Polls the state and the log once a second; every button posts with the
// token and shows the answer's message where the window showed its boxes.
constexpr std::string_view kScript = R"JS('use strict';
(function () {
  const token = document.querySelector('meta[name="kvt-token"]').content;
  const $ = (id) => document.getElementById(id);
  let ultimaLinha = 0;
  let formularioCarregado = false;
  let ativo = false;
  let enviando = false;

  async function pedir(caminho, opcoes) {
    const o = opcoes || {};
    o.headers = Object.assign({ 'Authorization': 'Token ' + token }, o.headers || {});
    const r = await fetch('/console/api/' + caminho, o);
    const corpo = await r.json().catch(() => ({}));
    if (!r.ok) throw new Error(corpo.erro || ('HTTP ' + r.status));
    return corpo;
  }

  function mostrarMensagem(texto) {
    $('mensagemTexto').textContent = texto;
    $('mensagem').hidden = !texto;
  }

  function selecionarAba(pagina) {
    for (const aba of document.querySelectorAll('#abas button')) {
      const esta = aba.dataset.pagina === pagina;
      aba.setAttribute('aria-selected', esta ? 'true' : 'false');
      $(aba.dataset.pagina).hidden = !esta;
    }
    if (pagina === 'eventos') $('memLogs').scrollTop = $('memLogs').scrollHeight;
  }

  function atualizarControles() {
    for (const id of ['btnAtivarServidor', 'edtPorta', 'edtPortaHTTP', 'cboSGDB']) $(id).disabled = ativo || enviando;
    $('btnPararServidor').disabled = !ativo || enviando;
    $('edtCaminhoBancoDados').readOnly = ativo;
    for (const id of ['btnTabelasFixas', 'btnDispararAvisos', 'btnRealizarBackup', 'btnGerarIniMD5']) $(id).disabled = enviando;
  }

  function mostrarEstado(e) {
    ativo = e.ativo;
    $('btnEncerrarAForca').hidden = !e.paradaPendente;
    $('pnlStatusConexao').textContent = e.status;
    $('pnlStatusConexao').classList.toggle('ativa', e.ativo);
    $('pnlRodaPe').textContent = e.rodape;
    $('pnlRodaPe').classList.toggle('ativa', e.ativo);
    if (!formularioCarregado) {
      const sgdb = $('cboSGDB');
      sgdb.replaceChildren();
      e.tipos.forEach((t, i) => sgdb.add(new Option(t.nome, String(i))));
      $('edtPorta').value = e.formulario.porta;
      $('edtPortaHTTP').value = e.formulario.portaHTTP;
      sgdb.value = String(e.formulario.indiceBancoDados);
      $('edtCaminhoBancoDados').value = e.formulario.caminhoBancoDados;
      formularioCarregado = true;
    }
    const p = e.progresso;
    $('progresso').hidden = !p.ativo;
    $('progressoTexto').textContent = p.texto;
    const barra = $('progressoBarra');
    if (p.continuo) { barra.removeAttribute('value'); } else { barra.max = p.passos; barra.value = p.posicao; }
    const corpo = $('grdConexoes').tBodies[0];
    corpo.replaceChildren();
    for (const c of e.conexoes) {
      const linha = corpo.insertRow();
      linha.insertCell().textContent = c.IP;
      linha.insertCell().textContent = c.DataHoraConexao;
    }
    atualizarControles();
  }

  async function atualizarEstado() {
    try { mostrarEstado(await pedir('estado')); } catch (e) { /* the next poll tries again */ }
  }

  async function atualizarLog() {
    try {
      const r = await pedir('log?depois=' + ultimaLinha);
      if (r.linhas.length) {
        const memo = $('memLogs');
        const noFim = memo.scrollTop + memo.clientHeight >= memo.scrollHeight - 4;
        memo.append(r.linhas.join('\n') + '\n');
        if (noFim) memo.scrollTop = memo.scrollHeight;
      }
      ultimaLinha = r.ultima;
    } catch (e) { /* the next poll tries again */ }
  }

  async function executar(operacao, dados) {
    enviando = true;
    atualizarControles();
    mostrarMensagem('');
    try {
      const r = await pedir(operacao, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(dados || {}),
      });
      mostrarMensagem(r.mensagem || '');
      if (operacao === 'ativar' && r.sucesso) selecionarAba('configuracoes');
    } catch (e) {
      // The forced end ends the program, the console with it: no answer comes.
      mostrarMensagem(operacao === 'encerrar' ? 'O kvtserver foi encerrado à força.' : e.message);
    } finally {
      enviando = false;
      await atualizarEstado();
      await atualizarLog();
    }
  }

  function formulario() {
    return {
      porta: $('edtPorta').value,
      portaHTTP: $('edtPortaHTTP').value,
      indiceBancoDados: $('cboSGDB').selectedIndex,
      caminhoBancoDados: $('edtCaminhoBancoDados').value,
    };
  }

  for (const aba of document.querySelectorAll('#abas button')) {
    aba.addEventListener('click', () => selecionarAba(aba.dataset.pagina));
  }
  $('cboSGDB').addEventListener('change', () => { $('edtCaminhoBancoDados').value = ''; });
  $('btnAtivarServidor').addEventListener('click', () => executar('ativar', formulario()));
  $('btnPararServidor').addEventListener('click', () => executar('parar'));
  $('btnEncerrarAForca').addEventListener('click', () => executar('encerrar'));
  $('btnTabelasFixas').addEventListener('click', () => executar('tabelas-fixas'));
  $('btnDispararAvisos').addEventListener('click', () => executar('avisos'));
  $('btnRealizarBackup').addEventListener('click', () => executar('backup'));
  $('btnGerarIniMD5').addEventListener('click', () => executar('md5'));
  $('btnMensagemOk').addEventListener('click', () => mostrarMensagem(''));

  selecionarAba('configuracoes');
  atualizarEstado();
  atualizarLog();
  setInterval(atualizarEstado, 1000);
  setInterval(atualizarLog, 1000);
})();
)JS";

}  // namespace

// The token goes into a quoted HTML attribute as it is, with no escaping, so a caller must pass
// text without quotes, ampersands or angle brackets. The 64 hexadecimal digits that the console's
// constructor draws meet this. With them the 7-character marker gives way to 64 characters and the
// page grows by 57 bytes.
std::string PaginaConsole(std::string_view token) {
  // A copy for each call: kPagina itself is constant and keeps its marker, so one call's token
  // does not carry over into the next page.
  std::string pagina(kPagina);
  const std::size_t marca = pagina.find(kMarcaToken);
  // replace throws std::out_of_range when given npos as its position, hence the test. A page
  // without the marker would be returned unchanged, and its script, finding no token to send,
  // could show the window but get only 403 from the API.
  if (marca != std::string::npos) pagina.replace(marca, kMarcaToken.size(), token);
  return pagina;
}

// The view points into a literal that lives as long as the program, so it can be kept without a
// copy; the console copies it into a string because a reply owns its body. The text is the same
// for every caller and holds no token, which is why it can be served before the token check.
std::string_view EstiloConsole() { return kEstilo; }
// The script fills the form from the first state it receives and leaves it alone afterwards, or
// the poll each second would overwrite what the operator types. It sends the database type as a
// position in the list, so the list must keep the order of "tipos". While a POST runs, enviando
// disables the action buttons except the forced end, which has to stay within reach when a stop
// hangs. Values from the server are put in as text, not as HTML, so a log line with markup shows
// its characters. A progress bar without a value attribute runs endlessly.
std::string_view ScriptConsole() { return kScript; }

}  // namespace kvt::server::console

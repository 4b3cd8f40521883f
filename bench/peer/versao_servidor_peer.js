// A Node.js peer of the server's smallest call, to measure ours against:
// GET /kvt/rest/TServerMethods/VersaoServidor answered with the same JSON
// body and headers, doing per request the work our server does for it:
//   - reads "Authorization: Basic ..." (name without trailing blanks);
//   - computes the password's digest (the value a client's password is
//     stored by; SHA-256 here);
//   - asks the failed-login limits about the address and the name (maps);
//   - finds the user's row (in memory: the peer has no database; ours reads
//     it at most once a second);
//   - checks the digest against the stored slow hash (scrypt; ours Argon2id)
//     only when this stored value, digest and address were not verified in
//     the last 5 minutes, looked up by a BLAKE2b of the three;
//   - opens or reuses the session of (user, name, address), keeping a keyed
//     BLAKE2b proof of the password in it, and answers its id in "Pragma";
//   - writes one log line per request, with its duration, through a
//     buffered file stream.
// A wrong password or an unknown name gets 401 and a log line.
//
// Usage: node versao_servidor_peer.js <port> <log file> [processes]
// The user name is KVT_PEER_USUARIO and the password KVT_PEER_SENHA (from
// the environment, not the command line). With processes > 1, that many
// processes share the port (node:cluster), each with its own maps.
'use strict';

const cluster = require('node:cluster');
const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');

const porta = Number(process.argv[2]);
const arquivoLog = process.argv[3];
const processos = Math.max(1, Number(process.argv[4] || 1));
const usuarioNome = process.env.KVT_PEER_USUARIO || 'Tolvin';
const senha = process.env.KVT_PEER_SENHA || '';

const kVersao = 3746;
const kCorpo = JSON.stringify([kVersao]);
const kTipoJson = 'application/json; charset=utf-8';
const kValidadeVerificacao = 5 * 60 * 1000;
const kTempoOcioso = 30 * 60 * 1000;
const kFalhasAntesDeAtrasar = 5;

function Digest(texto) {
  return crypto.createHash('sha256').update(texto, 'utf8').digest('hex');
}

function Blake(partes, chave) {
  const h = crypto.createHash('blake2b512');
  if (chave) h.update(chave);
  for (const p of partes) {
    h.update(p);
    h.update('\0');
  }
  return h.digest('latin1');
}

// The stored value of the one user: a salted scrypt of its digest.
const sal = crypto.randomBytes(16);
const usuarios = new Map([
  [usuarioNome, { chave: 1, sal, hash: crypto.scryptSync(Digest(senha), sal, 32), ativo: true }],
]);
const armazenado = (u) => u.sal.toString('hex') + u.hash.toString('hex');

const verificados = new Map();  // BLAKE2b(stored, digest, address) -> when
const emCurso = new Map();  // the same -> callbacks waiting for its hash
const falhasPorUsuario = new Map();
const falhasPorIp = new Map();
const porDono = new Map();  // "key\nname\naddress" -> session id
const sessoes = new Map();  // id -> session
const chaveProva = crypto.randomBytes(32);

const log = fs.createWriteStream(arquivoLog, { flags: 'a' });
function Log(texto) {
  log.write(`${new Date().toISOString()} ${texto}\r\n`);
}

function Permitido(ip, nome) {
  const u = falhasPorUsuario.get(nome);
  if (u && u.falhas >= kFalhasAntesDeAtrasar && Date.now() < u.ate) return false;
  const i = falhasPorIp.get(ip);
  return !(i && i.falhas >= kFalhasAntesDeAtrasar && Date.now() < i.ate);
}

function Falhou(ip, nome) {
  for (const [mapa, chave] of [[falhasPorUsuario, nome], [falhasPorIp, ip]]) {
    const c = mapa.get(chave) || { falhas: 0, ate: 0 };
    c.falhas += 1;
    c.ate = Date.now() + 1000 * c.falhas;
    mapa.set(chave, c);
  }
}

function Sessao(u, nome, ip, senhaDada) {
  const prova = Blake([senhaDada], chaveProva);
  const dono = `${u.chave}\n${nome}\n${ip}`;
  const agora = Date.now();
  const id = porDono.get(dono);
  const s = id && sessoes.get(id);
  if (s && agora - s.ultimoUso < kTempoOcioso) {
    s.ultimoUso = agora;
    s.prova = prova;
    return { s, nova: false };
  }
  const nova = { id: crypto.randomBytes(18).toString('base64url'), prova, ultimoUso: agora };
  sessoes.set(nova.id, nova);
  porDono.set(dono, nova.id);
  return { s: nova, nova: true };
}

function Responder(res, status, corpo, cabecalhos) {
  res.writeHead(status, { 'Content-Type': kTipoJson, 'Content-Length': Buffer.byteLength(corpo), ...cabecalhos });
  res.end(corpo);
}

function Recusar(res, ip, nome, motivo) {
  if (nome !== undefined) {
    Falhou(ip, nome);
    Log(`Falha no login do usuário ${nome} (IP ${ip}): ${motivo}.`);
  }
  Responder(res, 401, JSON.stringify({ error: 'Usuário ou senha inválidos.' }),
            { 'WWW-Authenticate': 'Basic realm="kvt"' });
}

// Calls `feito(ok)` once the digest is known to match the stored hash.
function Conferir(u, digest, ip, feito) {
  const chave = Blake([armazenado(u), digest, ip]);
  const quando = verificados.get(chave);
  if (quando !== undefined && Date.now() - quando < kValidadeVerificacao) return feito(true);
  // One hash for every request that asks for it while it runs.
  const esperando = emCurso.get(chave);
  if (esperando) return esperando.push(feito);
  emCurso.set(chave, [feito]);
  crypto.scrypt(digest, u.sal, 32, (erro, hash) => {
    const ok = !erro && crypto.timingSafeEqual(hash, u.hash);
    if (ok) verificados.set(chave, Date.now());
    const todos = emCurso.get(chave);
    emCurso.delete(chave);
    for (const f of todos) f(ok);
  });
}

function Atender(req, res) {
  const inicio = process.hrtime.bigint();
  const ip = req.socket.remoteAddress;
  const url = req.url.split('?')[0];
  if (req.method !== 'GET' || url !== '/kvt/rest/TServerMethods/VersaoServidor') {
    return Responder(res, 404, JSON.stringify({ error: `Recurso não encontrado: ${url}` }), {});
  }
  const auth = req.headers.authorization || '';
  if (!/^basic /i.test(auth)) return Recusar(res, ip, undefined);
  const texto = Buffer.from(auth.slice(6).trim(), 'base64').toString('utf8');
  const doisPontos = texto.indexOf(':');
  if (doisPontos < 0) return Recusar(res, ip, undefined);
  const nome = texto.slice(0, doisPontos).replace(/ +$/, '');
  const senhaDada = texto.slice(doisPontos + 1);
  const digest = Digest(senhaDada);
  if (!Permitido(ip, nome)) return Recusar(res, ip, undefined);
  const u = usuarios.get(nome);
  if (!u) return Recusar(res, ip, nome, 'usuário desconhecido');
  Conferir(u, digest, ip, (ok) => {
    if (!ok) return Recusar(res, ip, nome, 'senha inválida');
    if (!u.ativo) return Recusar(res, ip, nome, 'usuário inativo');
    const { s, nova } = Sessao(u, nome, ip, senhaDada);
    if (nova) Log(`O usuário ${nome} (IP ${ip}) conectou via rest (seção: ${s.id.slice(0, 8)}).`);
    Responder(res, 200, kCorpo, { Pragma: `dssession=${s.id}` });
    const segundos = Number(process.hrtime.bigint() - inicio) / 1e9;
    Log(`O usuário ${nome} (IP ${ip} | ID: ${s.id.slice(0, 8)}) requisitou (Duração de ${segundos.toFixed(6)} ` +
        `segundos): ${url} | retorno: HTTP 200 OK`);
  });
}

if (processos > 1 && cluster.isPrimary) {
  for (let i = 0; i < processos; ++i) cluster.fork();
} else {
  const servidor = http.createServer({ keepAliveTimeout: 60000 }, Atender);
  servidor.listen(porta, '127.0.0.1', () => {
    if (!cluster.isWorker || cluster.worker.id === 1) console.log(`peer servindo na porta ${porta}`);
  });
}
for (const sinal of ['SIGTERM', 'SIGINT']) process.on(sinal, () => log.end(() => process.exit(0)));

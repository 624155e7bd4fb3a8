// Runs outside the server's LAN: holds one WebSocket session over TLS, prints the certificate's
// serial, then for every line on stdin whether the session is still open.
import WebSocket from 'ws';
import readline from 'node:readline';

const ws = new WebSocket(`wss://${process.argv[2]}/ws`, { rejectUnauthorized: false });
ws.on('error', () => {});
ws.once('open', () => {
  process.stdout.write(ws._socket.getPeerCertificate().serialNumber.toUpperCase() + '\n');
  readline.createInterface({ input: process.stdin }).on('line', () => {
    process.stdout.write((ws.readyState === WebSocket.OPEN ? 'acik' : 'kapali') + '\n');
  });
});

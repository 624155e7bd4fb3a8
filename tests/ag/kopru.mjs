// Runs inside the server's namespace: each connection to the Unix socket goes on to the
// server's port on that namespace's loopback.
import net from 'node:net';

const [soket, port] = process.argv.slice(2);
net.createServer((c) => {
  const s = net.connect(Number(port), '127.0.0.1');
  c.pipe(s).pipe(c);
  c.on('error', () => s.destroy());
  s.on('error', () => c.destroy());
}).listen(soket, () => process.stdout.write('hazir\n'));

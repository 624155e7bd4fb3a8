// Runs inside a network namespace: passes connections on a Unix socket (which any namespace can
// reach through the file system) to a TCP port on the namespace's own loopback.
import net from "node:net";

const [soket, port] = process.argv.slice(2);
net.createServer((gelen) => {
  const giden = net.connect(Number(port), "127.0.0.1");
  gelen.pipe(giden).pipe(gelen);
  const bitir = () => { gelen.destroy(); giden.destroy(); };
  gelen.on("error", bitir);
  giden.on("error", bitir);
}).listen(soket);

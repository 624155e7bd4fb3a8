// A home router and a public STUN server of the tests' own, run inside the router's namespace:
// SSDP answers, device descriptions, a SOAP control endpoint that records every action, and STUN.
// Commands arrive as JSON lines on stdin; what happens leaves as JSON lines on stdout.
import dgram from 'node:dgram';
import http from 'node:http';
import readline from 'node:readline';

const [adres] = process.argv.slice(2);
const olay = (o) => process.stdout.write(JSON.stringify({ ...o, t: Date.now() }) + '\n');

// cihazlar: [{ port, yol, servisler: [service type, ...] }]; the rest is how the router behaves.
let d = {
  cihazlar: [],
  disIP: '203.0.113.7',
  stunIP: '203.0.113.7',  // null: STUN stays silent
  kira0: false,           // only leases without time limit
  ret: [],                // protocols whose mappings are refused
  retDisPort: [],         // external ports whose mappings are refused
  disHata: false,         // GetExternalIPAddress fails
  sessiz: false,          // SOAP requests are never answered
};

const konum = (c) => `http://${adres}${c.port === 80 ? '' : ':' + c.port}${c.yol}`;

function aciklama(c) {
  const servisler = c.servisler.map((s, i) => `<service><serviceType>${s}</serviceType><serviceId>urn:upnp-org:serviceId:WANConn${i}</serviceId>` +
    `<controlURL>/ctl/${i}</controlURL><eventSubURL>/evt/${i}</eventSubURL><SCPDURL>/scpd/${i}.xml</SCPDURL></service>`).join('');
  return `<?xml version="1.0"?><root xmlns="urn:schemas-upnp-org:device-1-0"><specVersion><major>1</major><minor>0</minor></specVersion>` +
    `<device><deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType><friendlyName>Sahte modem</friendlyName>` +
    `<UDN>uuid:sahte-${c.port}</UDN><deviceList><device><deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>` +
    `<UDN>uuid:sahte-wan-${c.port}</UDN><deviceList><device><deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>` +
    `<UDN>uuid:sahte-conn-${c.port}</UDN><serviceList>${servisler}</serviceList></device></deviceList></device></deviceList></device></root>`;
}

function zarf(icerik) {
  return `<?xml version="1.0"?>\r\n<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" ` +
    `s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>${icerik}</s:Body></s:Envelope>\r\n`;
}

function hataCevabi(res, kod, metin) {
  res.writeHead(500, { 'Content-Type': 'text/xml; charset="utf-8"' });
  res.end(zarf(`<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>` +
    `<UPnPError xmlns="urn:schemas-upnp-org:control-1-0"><errorCode>${kod}</errorCode>` +
    `<errorDescription>${metin}</errorDescription></UPnPError></detail></s:Fault>`));
}

function soap(c, i, govde, req, res) {
  const servis = c.servisler[i];
  const eylem = (req.headers.soapaction || '').replace(/"/g, '').split('#')[1];
  const args = {};
  for (const m of govde.matchAll(/<(New\w+)\s*(?:\/>|>([^<]*)<\/\1>)/g)) args[m[1]] = m[2] ?? '';
  olay({ olay: 'soap', eylem, servis, port: c.port, args });
  if (d.sessiz) return;  // the connection stays open, unanswered
  const tamam = (ic = '') => {
    res.writeHead(200, { 'Content-Type': 'text/xml; charset="utf-8"' });
    res.end(zarf(`<u:${eylem}Response xmlns:u="${servis}">${ic}</u:${eylem}Response>`));
  };
  if (eylem === 'AddPortMapping') {
    if (d.ret.includes(args.NewProtocol) || d.retDisPort.includes(Number(args.NewExternalPort))) {
      return hataCevabi(res, 718, 'ConflictInMappingEntry');
    }
    if (d.kira0 && args.NewLeaseDuration !== '0') return hataCevabi(res, 725, 'OnlyPermanentLeasesSupported');
    return tamam();
  }
  if (eylem === 'DeletePortMapping') return tamam();
  if (eylem === 'GetExternalIPAddress') {
    if (d.disHata) return hataCevabi(res, 501, 'ActionFailed');
    return tamam(`<NewExternalIPAddress>${d.disIP}</NewExternalIPAddress>`);
  }
  hataCevabi(res, 401, 'Invalid Action');
}

const sunucular = new Map();  // port -> http server
function httpBaslat(port) {
  if (sunucular.has(port)) return Promise.resolve();
  const s = http.createServer((req, res) => {
    let govde = '';
    req.on('data', (p) => { govde += p; });
    req.on('end', () => {
      const c = d.cihazlar.find((x) => x.port === port && (req.url === x.yol || req.url.startsWith('/ctl/')));
      if (!c) { res.writeHead(404); res.end(); return; }
      if (req.method === 'GET' && req.url === c.yol) {
        olay({ olay: 'aciklama', port });
        res.writeHead(200, { 'Content-Type': 'text/xml' });
        res.end(aciklama(c));
        return;
      }
      soap(c, Number(req.url.split('/')[2]), govde, req, res);
    });
  });
  sunucular.set(port, s);
  return new Promise((r) => s.listen(port, adres, r));
}

const ssdp = dgram.createSocket({ type: 'udp4', reuseAddr: true });
ssdp.on('message', (veri, kimden) => {
  const metin = veri.toString();
  if (!metin.startsWith('M-SEARCH')) return;
  const st = (metin.match(/^ST:\s*(.*?)\r?$/mi) || [])[1];
  olay({ olay: 'msearch', st, kimden: kimden.address, mx: (metin.match(/^MX:\s*(\d+)/mi) || [])[1] });
  for (const c of d.cihazlar) {
    if (!c.servisler.includes(st)) continue;
    const cevap = `HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: ${st}\r\nUSN: uuid:sahte-${c.port}::${st}\r\n` +
      `EXT:\r\nSERVER: Sahte/1.0 UPnP/1.0\r\nLOCATION: ${konum(c)}\r\n\r\n`;
    ssdp.send(cevap, kimden.port, kimden.address);
  }
});

const stun = dgram.createSocket('udp4');
stun.on('message', (veri, kimden) => {
  if (veri.length < 20 || veri.readUInt16BE(0) !== 0x0001) return;
  olay({ olay: 'stun' });
  if (!d.stunIP) return;
  const c = Buffer.alloc(32);
  c.writeUInt16BE(0x0101, 0);
  c.writeUInt16BE(12, 2);
  veri.copy(c, 4, 4, 20);  // cookie and transaction id
  c.writeUInt16BE(0x0020, 20);
  c.writeUInt16BE(8, 22);
  c.writeUInt16BE(0x0001, 24);
  c.writeUInt16BE(kimden.port ^ 0x2112, 26);
  const ip = d.stunIP.split('.').reduce((a, b) => (a << 8) + Number(b), 0) >>> 0;
  c.writeUInt32BE((ip ^ 0x2112A442) >>> 0, 28);
  stun.send(c, kimden.port, kimden.address);
});

readline.createInterface({ input: process.stdin }).on('line', async (satir) => {
  const k = JSON.parse(satir);
  d = { ...d, ...k };
  for (const c of d.cihazlar) await httpBaslat(c.port);
  olay({ olay: 'tamam' });
});
process.stdin.on('end', () => process.exit(0));

await new Promise((r) => ssdp.bind(1900, '0.0.0.0', r));
ssdp.addMembership('239.255.255.250', adres);
await new Promise((r) => stun.bind(19302, adres, r));
olay({ olay: 'hazir' });

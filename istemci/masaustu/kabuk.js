// Runs before the page's own scripts: the shell's command object over the web channel.
(() => {
  const nesne = new Promise((hazir) => {
    new QWebChannel(qt.webChannelTransport, (kanal) => hazir(kanal.objects.kabuk));
  });
  const cagir = (komut) =>
    nesne.then((k) => new Promise((yanit) => k.cagir(String(komut), yanit))).then((json) => JSON.parse(json));
  Object.defineProperty(window, "talvikKabuk", { value: Object.freeze({ cagir }) });
})();

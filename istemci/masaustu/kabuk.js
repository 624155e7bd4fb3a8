// Runs before the page's own scripts: the shell's command object over the web channel, and the
// shell's own messages (the push-to-talk key) as "talvik-tus" events.
(() => {
  const nesne = new Promise((hazir) => {
    new QWebChannel(qt.webChannelTransport, (kanal) => hazir(kanal.objects.kabuk));
  });
  nesne.then((k) =>
    k.tus.connect((json) => {
      const m = JSON.parse(json);
      window.dispatchEvent(new CustomEvent("talvik-tus", { detail: { kod: m.tus, basili: m.basili } }));
    }),
  );
  const cagir = (komut) =>
    nesne.then((k) => new Promise((yanit) => k.cagir(String(komut), yanit))).then((json) => JSON.parse(json));
  Object.defineProperty(window, "talvikKabuk", { value: Object.freeze({ cagir }) });
})();

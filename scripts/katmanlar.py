#!/usr/bin/env python3
"""The include graph of the C++ tree, read from the sources, held against each folder's rule.

A folder's rule is its KATMAN file, or its nearest parent's: `kok` lines say where an include is
looked for after the including file's own folder (the CMake target's include folders), `izin`
lines which other folders it may include from; its own folder and those below it are always
allowed. Shows the includes that resolve nowhere, those the rule does not allow (an include back
up is one), the folders that depend on each other (directly or round a longer loop), the loops
between units of one folder tree (a unit is X.h with its X.cpp and X_<system>.cpp), and the
largest files. Exits 1 on any of the first four, so the test run keeps the layering.

  scripts/katmanlar.py            the report
  scripts/katmanlar.py --dot      the folder graph in Graphviz form
"""
import os
import re
import sys
from collections import defaultdict

KOK = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
AGACLAR = ["temel", "masaustugirdisi", "webkaynagi", "windows", "simge", "rtc", "sunucu", "istemci"]
ATLA = ("/tests", "/web", "/build")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def kaynaklar():
    for agac in AGACLAR:
        for kok, klasorler, dosyalar in os.walk(os.path.join(KOK, agac)):
            goreli = os.path.relpath(kok, KOK)
            if any(p in "/" + goreli for p in ATLA):
                klasorler[:] = []
                continue
            for d in dosyalar:
                if d.endswith((".h", ".cpp")):
                    yield os.path.join(goreli, d)


def altinda(klasor, ust):
    return klasor == ust or ust == "." or klasor.startswith(ust + "/")


_kurallar = {}


def kural(klasor):
    """(include roots, allowed folders) of a folder: its KATMAN merged over its parent's roots."""
    if klasor in _kurallar:
        return _kurallar[klasor]
    ust = kural(os.path.dirname(klasor)) if klasor else ([], [])
    yol = os.path.join(KOK, klasor, "KATMAN")
    if not os.path.isfile(yol):
        _kurallar[klasor] = ust
        return ust
    kokler, izinler = [], []
    with open(yol, encoding="utf-8") as f:
        for satir in f:
            anahtar, _, deger = satir.partition(" ")
            if anahtar == "kok":
                kokler.append(os.path.normpath(deger.strip()))
            elif anahtar == "izin":
                izinler.append(deger.strip())
    _kurallar[klasor] = (kokler or ust[0], izinler)
    return _kurallar[klasor]


def coz(dosya, hedef):
    for taban in [os.path.dirname(dosya)] + kural(os.path.dirname(dosya))[0]:
        aday = os.path.normpath(os.path.join(taban, hedef))
        # A header that CMake configures from X.h.in stands beside its template.
        if os.path.isfile(os.path.join(KOK, aday)) or os.path.isfile(os.path.join(KOK, aday + ".in")):
            return aday
    return None


def izinli(kaynakKlasor, hedefKlasor):
    return altinda(hedefKlasor, kaynakKlasor) or any(altinda(hedefKlasor, i) for i in kural(kaynakKlasor)[1])


def birim(dosya):
    ad = os.path.splitext(dosya)[0]
    return re.sub(r"_(linux|windows)$", "", ad)


def donguler(kenarlar):
    """The strongly connected parts of more than one node (Tarjan)."""
    sira, dusuk, yigin, yiginda, sonuc = {}, {}, [], set(), []
    sayac = [0]

    def gez(v):
        sira[v] = dusuk[v] = sayac[0]
        sayac[0] += 1
        yigin.append(v)
        yiginda.add(v)
        for w in sorted(kenarlar[v]):
            if w not in sira:
                gez(w)
                dusuk[v] = min(dusuk[v], dusuk[w])
            elif w in yiginda:
                dusuk[v] = min(dusuk[v], sira[w])
        if dusuk[v] == sira[v]:
            parca = []
            while True:
                w = yigin.pop()
                yiginda.discard(w)
                parca.append(w)
                if w == v:
                    break
            if len(parca) > 1:
                sonuc.append(sorted(parca))

    sys.setrecursionlimit(10000)
    for v in sorted(list(kenarlar)):
        if v not in sira:
            gez(v)
    return sonuc


def main():
    cozulemeyen, izinsiz, klasorKenar, birimKenar = [], [], defaultdict(set), defaultdict(set)
    satirlar = {}
    for dosya in kaynaklar():
        with open(os.path.join(KOK, dosya), encoding="utf-8") as f:
            metin = f.read()
        satirlar[dosya] = metin.count("\n")
        kaynakKlasor = os.path.dirname(dosya)
        klasorKenar[kaynakKlasor]
        birimKenar[birim(dosya)]
        for hedef in INCLUDE.findall(metin):
            bulunan = coz(dosya, hedef)
            if not bulunan:
                cozulemeyen.append((dosya, hedef))
                continue
            hedefKlasor = os.path.dirname(bulunan)
            if birim(bulunan) != birim(dosya):
                birimKenar[birim(dosya)].add(birim(bulunan))
            if hedefKlasor == kaynakKlasor:
                continue
            klasorKenar[kaynakKlasor].add(hedefKlasor)
            if not izinli(kaynakKlasor, hedefKlasor):
                izinsiz.append((dosya, bulunan))

    klasorDongu = donguler(klasorKenar)
    birimDongu = donguler(birimKenar)
    if "--dot" in sys.argv:
        print("digraph klasorler {")
        for k in sorted(klasorKenar):
            for h in sorted(klasorKenar[k]):
                print(f'  "{k}" -> "{h}";')
        print("}")
        return 0

    print(f"Çözülemeyen include: {len(cozulemeyen)}")
    for d, h in cozulemeyen:
        print(f"  {d}: \"{h}\"")
    print(f"Kuralın izin vermediği include (yukarı gidenler dahil): {len(izinsiz)}")
    for d, h in izinsiz:
        print(f"  {d} -> {h}")
    print(f"Birbirine bağlı klasör grupları: {len(klasorDongu)}")
    for parca in klasorDongu:
        print("  " + " <-> ".join(parca))
    print(f"Birimler arası döngü: {len(birimDongu)}")
    for parca in birimDongu:
        print("  " + " <-> ".join(parca))
    print("En büyük dosyalar:")
    for d, n in sorted(satirlar.items(), key=lambda x: -x[1])[:8]:
        print(f"  {n:5d}  {d}")
    return 1 if (cozulemeyen or izinsiz or klasorDongu or birimDongu) else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env bash
# Cross-builds talvik-sunucu.exe, talvik-istemci.exe (with WebView2Loader.dll beside it) and the
# Windows tests with mingw-w64 into build-windows/.
# The static libraries (OpenSSL, libsrtp2, miniupnpc, GoogleTest) are built from Debian's source
# packages once, into a cache folder named after their versions; a missing folder is rebuilt. The
# WebView2 SDK comes from NuGet through dotnet into the same cache; without dotnet the client is
# skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
kok=$PWD
./scripts/kurulum.sh

# Source versions that the archive still serves (the security pocket's newest may not be).
OPENSSL=3.0.17-1~deb12u2
SRTP=2.5.0-3
MINIUPNPC=2.2.4-1
# The WebView2 SDK (NuGet package Microsoft.Web.WebView2): its header and x64 loader DLL.
WEBVIEW2=1.0.2903.40
# Raise when the way the libraries are built changes.
TARIF=2

gtest=$(dpkg-query -W -f='${Version}' googletest)
derleyici=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
anahtar="openssl-$OPENSSL-srtp-$SRTP-miniupnpc-$MINIUPNPC-gtest-$gtest-gcc-$derleyici-$TARIF"
onbellek="${TALVIK_WIN_ONBELLEK:-${XDG_CACHE_HOME:-$HOME/.cache}/talvik-windows}"
onek="$onbellek/$anahtar"
paralel=$(( $(nproc) < 2 ? $(nproc) : 2 ))

kaynaklariEkle() {
  # apt-get source needs deb-src lines; the same mirrors as the binary packages.
  local dosya=/etc/apt/sources.list.d/talvik-kaynak.sources
  [ -f "$dosya" ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo tee "$dosya" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $sudo apt-get -o DPkg::Lock::Timeout=600 update >/dev/null
}

# Unpacks the source package <ad>=<surum> in the current folder and prints its folder.
kaynak() {
  apt-get source -q "$1=$2" >/dev/null 2>&1 || { echo "kaynak paketi alınamadı: $1=$2" >&2; return 1; }
  find . -maxdepth 1 -type d -name "$1-*" | head -n1
}

cmakeCapraz() {
  cmake -DCMAKE_TOOLCHAIN_FILE="$kok/cmake/mingw-w64.cmake" -DTALVIK_WIN_ONEK="$1" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$1" -DBUILD_SHARED_LIBS=OFF "${@:2}" >/dev/null
}

derleKur() {
  cmake --build "$1" -j"$paralel" >/dev/null 2>&1
  cmake --install "$1" >/dev/null
}

bagimliliklariDerle() {
  local hedef="$1" is
  is=$(mktemp -d)
  trap 'rm -rf "$is"' RETURN
  mkdir -p "$hedef/include" "$hedef/lib" "$hedef/share/cmake"
  cd "$is"

  local d
  d=$(kaynak openssl "$OPENSSL")
  (cd "$d"
   ./Configure mingw64 no-shared no-tests no-module no-engine --cross-compile-prefix=x86_64-w64-mingw32- \
     --prefix="$hedef" --libdir=lib >/dev/null
   make -s -j"$paralel" build_libs >/dev/null 2>&1
   make -s install_dev >/dev/null)

  d=$(kaynak libsrtp2 "$SRTP")
  # Its warnings are errors by default, and mingw's u_long trips one of them.
  cmakeCapraz "$hedef" -S "$d" -B srtp-derleme -DENABLE_OPENSSL=ON -DOPENSSL_ROOT_DIR="$hedef" \
    -DTEST_APPS=OFF -DBUILD_WITH_WARNINGS=OFF
  derleKur srtp-derleme
  # Its CMake build installs no pkg-config file; the project finds it through one on every system.
  cat >"$hedef/lib/pkgconfig/libsrtp2.pc" <<EOF
prefix=$hedef
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libsrtp2
Description: Secure RTP library
Version: ${SRTP%%-*}
Libs: -L\${libdir} -lsrtp2
Cflags: -I\${includedir}
EOF

  d=$(kaynak miniupnpc "$MINIUPNPC")
  cmakeCapraz "$hedef" -S "$d" -B upnp-derleme -DUPNPC_BUILD_STATIC=ON -DUPNPC_BUILD_SHARED=OFF \
    -DUPNPC_BUILD_TESTS=OFF -DUPNPC_BUILD_SAMPLE=OFF
  derleKur upnp-derleme

  cmakeCapraz "$hedef" -S /usr/src/googletest -B gtest-derleme -Dgtest_disable_pthreads=OFF
  derleKur gtest-derleme

  # Header-only libraries come from the Debian packages as they are.
  ln -s /usr/include/boost /usr/include/nlohmann "$hedef/include/"
  cp -r /usr/share/cmake/nlohmann_json "$hedef/share/cmake/"
  cd "$kok"
}

# The SDK's package as NuGet unpacks it, restored by a throw-away project that only references it.
webview2Getir() {
  local hedef="$1" is cerceve
  is=$(mktemp -d)
  trap 'rm -rf "$is"' RETURN
  # A framework that every SDK of that major version carries, so nothing else is fetched.
  cerceve="net$(dotnet --version | cut -d. -f1).0"
  cat >"$is/webview2.csproj" <<EOF
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup><TargetFramework>$cerceve</TargetFramework></PropertyGroup>
  <ItemGroup><PackageReference Include="Microsoft.Web.WebView2" Version="$WEBVIEW2" /></ItemGroup>
</Project>
EOF
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 dotnet restore "$is/webview2.csproj" --packages "$is/paketler" >/dev/null \
    || { echo "WebView2 SDK'sı alınamadı: Microsoft.Web.WebView2 $WEBVIEW2" >&2; return 1; }
  rm -rf "$hedef"
  cp -r "$is/paketler/microsoft.web.webview2/$WEBVIEW2" "$hedef"
  touch "$hedef/tamam"
}

# Built in place (the libraries' pkg-config and CMake files name their folder); "tamam" is written
# last, so a folder without it is the rest of a broken run and is built again.
if [ ! -f "$onek/tamam" ]; then
  kaynaklariEkle
  rm -rf "$onek"
  baslangic=$(date +%s)
  bagimliliklariDerle "$onek"
  touch "$onek/tamam"
  echo "Windows kütüphaneleri derlendi ($(( $(date +%s) - baslangic )) s): $onek"
fi

webview2=""
if command -v dotnet >/dev/null 2>&1; then
  webview2="$onbellek/webview2-$WEBVIEW2"
  [ -f "$webview2/tamam" ] || webview2Getir "$webview2"
else
  echo "talvik-istemci.exe atlandı: WebView2 SDK'sı NuGet'ten dotnet ile alınır, bu makinede dotnet yok (README: Windows istemcisi)."
fi

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$kok/cmake/mingw-w64.cmake" -DTALVIK_WIN_ONEK="$onek" \
  -DTALVIK_WEBVIEW2="$webview2" -DCMAKE_BUILD_TYPE=Release -DTALVIK_TESTS=ON "$@" >/dev/null
cmake --build build-windows -j"$paralel"
# The copy for users, without symbols (8 MB instead of 20).
x86_64-w64-mingw32-strip -o build-windows/talvik-sunucu.exe build-windows/sunucu/talvik-sunucu.exe
if [ -n "$webview2" ]; then
  x86_64-w64-mingw32-strip -o build-windows/talvik-istemci.exe build-windows/istemci/windows/talvik-istemci.exe
  cp build-windows/istemci/windows/WebView2Loader.dll build-windows/
fi

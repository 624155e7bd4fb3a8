; Talvik-Kurulum-<version>.exe: the server and the desktop client for the user who runs it, without
; administrator rights. scripts/windows-kurulum.sh passes SURUM (the project's version), KAYNAK (the
; folder with the stripped programs and the loader DLL), IKON, BOYUT_KB (the installed size) and
; CIKTI (the installer's path).
; 64-bit, as the programs are (Wine here runs no 32-bit programs either).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define UYGULAMA "Talvik"
!define KALDIRMA_ANAHTARI "Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvik"
!define SEMA_ANAHTARI "Software\Classes\talvik"
!define RUN_ANAHTARI "Software\Microsoft\Windows\CurrentVersion\Run"
; The WebView2 runtime's client key, for all users (in the 32-bit view: Edge's updater is a 32-bit
; program) and for this user.
!define WEBVIEW2_ANAHTARI "SOFTWARE\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_SAYFASI "https://developer.microsoft.com/microsoft-edge/webview2/"

Name "${UYGULAMA}"
OutFile "${CIKTI}"
InstallDir "$LOCALAPPDATA\Programs\Talvik"
InstallDirRegKey HKCU "${KALDIRMA_ANAHTARI}" "InstallLocation"
BrandingText "${UYGULAMA} ${SURUM}"
VIProductVersion "${SURUM}.0"
VIAddVersionKey /LANG=1055 "ProductName" "${UYGULAMA}"
VIAddVersionKey /LANG=1055 "FileDescription" "Talvik kurulumu"
VIAddVersionKey /LANG=1055 "FileVersion" "${SURUM}"
VIAddVersionKey /LANG=1055 "ProductVersion" "${SURUM}"
VIAddVersionKey /LANG=1055 "CompanyName" "${UYGULAMA}"
VIAddVersionKey /LANG=1055 "LegalCopyright" "Talvik geliştiricileri"

!define MUI_ICON "${IKON}"
!define MUI_UNICON "${IKON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\talvik-sunucu.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Talvik Sunucusu'nu başlat"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Turkish"

Section "Talvik"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${KAYNAK}/talvik-sunucu.exe"
  File "${KAYNAK}/talvik-istemci.exe"
  File "${KAYNAK}/WebView2Loader.dll"
  WriteUninstaller "$INSTDIR\kaldir.exe"

  CreateDirectory "$SMPROGRAMS\Talvik"
  CreateShortcut "$SMPROGRAMS\Talvik\Talvik.lnk" "$INSTDIR\talvik-istemci.exe"
  CreateShortcut "$SMPROGRAMS\Talvik\Talvik Sunucusu.lnk" "$INSTDIR\talvik-sunucu.exe"

  ; The same values the client writes at each start, so that links work before its first start.
  WriteRegStr HKCU "${SEMA_ANAHTARI}" "" "URL:Talvik"
  WriteRegStr HKCU "${SEMA_ANAHTARI}" "URL Protocol" ""
  WriteRegStr HKCU "${SEMA_ANAHTARI}\DefaultIcon" "" '"$INSTDIR\talvik-istemci.exe",0'
  WriteRegStr HKCU "${SEMA_ANAHTARI}\shell\open\command" "" '"$INSTDIR\talvik-istemci.exe" "%1"'

  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "DisplayName" "${UYGULAMA}"
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "DisplayVersion" "${SURUM}"
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "Publisher" "${UYGULAMA}"
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "DisplayIcon" '"$INSTDIR\talvik-istemci.exe",0'
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "UninstallString" '"$INSTDIR\kaldir.exe"'
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "QuietUninstallString" '"$INSTDIR\kaldir.exe" /S'
  WriteRegDWORD HKCU "${KALDIRMA_ANAHTARI}" "NoModify" 1
  WriteRegDWORD HKCU "${KALDIRMA_ANAHTARI}" "NoRepair" 1
  WriteRegDWORD HKCU "${KALDIRMA_ANAHTARI}" "EstimatedSize" ${BOYUT_KB}

  Call WebView2Denetle
SectionEnd

; The client's window needs the WebView2 runtime; without it the download page is offered (a
; silent install only notes it).
Function WebView2Denetle
  SetRegView 32
  ReadRegStr $0 HKLM "${WEBVIEW2_ANAHTARI}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "${WEBVIEW2_ANAHTARI}" "pv"
  ${EndIf}
  SetRegView lastused
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    DetailPrint "Microsoft Edge WebView2 Çalışma Zamanı bulunamadı."
    MessageBox MB_YESNO|MB_ICONINFORMATION "Talvik istemcisi, Microsoft Edge WebView2 Çalışma Zamanı ile çalışır ve bu bilgisayarda bulunamadı.$\r$\n$\r$\nİndirme sayfası açılsın mı? Oradaki $\"Evergreen Bootstrapper$\" kurucusunu çalıştırmanız yeterlidir." /SD IDNO IDNO bitti
    ExecShell "open" "${WEBVIEW2_SAYFASI}"
  bitti:
  ${EndIf}
FunctionEnd

; Settings, certificate and log (oda.json, talvik-*.pem, talvik.log) stay in the folder.
Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\talvik-sunucu.exe"
  Delete "$INSTDIR\talvik-istemci.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\kaldir.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Talvik\Talvik.lnk"
  Delete "$SMPROGRAMS\Talvik\Talvik Sunucusu.lnk"
  RMDir "$SMPROGRAMS\Talvik"
  DeleteRegKey HKCU "${SEMA_ANAHTARI}"
  ; A start at logon would point at the removed program.
  DeleteRegValue HKCU "${RUN_ANAHTARI}" "TalvikSunucu"
  ; Last, so that its absence means the uninstaller has finished.
  DeleteRegKey HKCU "${KALDIRMA_ANAHTARI}"
SectionEnd

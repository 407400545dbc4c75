; SPDX-License-Identifier: MIT
; The Windows installer, built by scripts/build-windows.sh with Debian's makensis:
;   makensis -DVERSION=1.20 -DFILES=/folder/of/the/files -DICON=/the/zorv-md5.ico
;            -DOUTPUT=/folder/zorv-md5-1.20-setup.exe zorv-md5.nsi   (absolute paths)
; It puts the program into Program Files, a shortcut into the Start menu of every user and the
; program into Apps (Settings) and "Programs and Features", whose uninstaller takes all of it
; away again, and the verb "MD5" of the context menu as well when it starts this copy.
; "/S" installs and uninstalls without asking.
; A 64-bit installer, as the program is 64-bit: 32-bit Windows refuses it itself.
Target amd64-unicode
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Zorv-MD5"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The verb the program's File menu registers under HKEY_CLASSES_ROOT, which a program run by an
; administrator writes into the machine's classes and one run by a user into the user's.
!define VERB_KEY "Software\Classes\*\shell\MD5"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTPUT}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "2026 The Zorv-MD5 developers, MIT licence"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\zorv-md5.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The installer speaks the user's language when it is Swedish, else English.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Swedish"

Function .onInit
  ; An update goes where the installed version is.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

Section
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${FILES}/zorv-md5.exe"
  File "${FILES}/zorv-md5.com"
  File "${FILES}/LICENSE.txt"
  File "${FILES}/Qt-copyright.txt"
  File "${FILES}/LGPL-3.txt"
  File "${FILES}/GPL-3.txt"
  File "${FILES}/OpenSSL-copyright.txt"
  File "${FILES}/Apache-2.0.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\zorv-md5.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Zorv-MD5 developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://zorv.se/md5/"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zorv-md5.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Takes the verb away from one root's classes where it is this copy's: its command starts this
; installation's program, or it has no command left (an Add broken off between its two keys)
; and one of the program's two captions. A verb that starts another copy stays.
!macro RemoveVerb ROOT
  ReadRegStr $0 ${ROOT} "${VERB_KEY}\command" ""
  ReadRegStr $1 ${ROOT} "${VERB_KEY}" ""
  ${If} $0 == '"$INSTDIR\zorv-md5.exe" "%1"'
    DeleteRegKey ${ROOT} "${VERB_KEY}"
  ${ElseIf} $0 == ""
  ${AndIf} $1 == "Zorv-&MD5!"
    DeleteRegKey ${ROOT} "${VERB_KEY}"
  ${ElseIf} $0 == ""
  ${AndIf} $1 == "&MD5!"
    DeleteRegKey ${ROOT} "${VERB_KEY}"
  ${EndIf}
!macroend

Section "Uninstall"
  SetShellVarContext all
  !insertmacro RemoveVerb HKLM
  !insertmacro RemoveVerb HKCU
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\zorv-md5.exe"
  Delete "$INSTDIR\zorv-md5.com"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\Qt-copyright.txt"
  Delete "$INSTDIR\LGPL-3.txt"
  Delete "$INSTDIR\GPL-3.txt"
  Delete "$INSTDIR\OpenSSL-copyright.txt"
  Delete "$INSTDIR\Apache-2.0.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

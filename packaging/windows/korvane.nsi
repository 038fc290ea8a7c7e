; The Windows installer of korvane, built on Debian by makensis (package nsis)
; from the tree that `cmake --install build/windows --prefix STAGE` lays out:
;
;   makensis -WX -DVERSION=1.0.0 -DSTAGE=/abs/stage -DOUTFILE=/abs/setup.exe korvane.nsi
;
; It installs for the current user only, so it needs no administrator: the
; program and its documents go into one folder under %LOCALAPPDATA%\Programs,
; that folder is added to the user's PATH (HKCU\Environment), and an
; uninstaller is registered under HKCU. The uninstaller removes exactly the
; files installed, the folder if it is then empty, the PATH entry and the
; registration. Both run silently with /S.

!ifndef VERSION | STAGE | OUTFILE
  !error "define VERSION, STAGE and OUTFILE"
!endif

Unicode true
; A 64-bit installer: korvane.exe is 64-bit, and the installer then runs
; wherever it does, under wine64 too.
Target amd64-unicode
RequestExecutionLevel user
ManifestSupportedOS all
SetCompressor /SOLID lzma

!define PRODUCT "korvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define ENVIRONMENT_KEY "Environment"
!define /math MAX_PATH_VALUE ${NSIS_MAX_STRLEN} - 1

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An earlier installation is updated where it lies.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The installer speaks the language of the user's Windows; English is the
; first, so it is the one for any other language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString PathTooLong ${LANG_ENGLISH} "Your PATH is too long to be changed safely here; add $INSTDIR to it yourself."
LangString PathTooLong ${LANG_JAPANESE} "PATH が長すぎるため、ここでは安全に変更できません。$INSTDIR を手で PATH に加えてください。"
LangString PathLeftAlone ${LANG_ENGLISH} "Your PATH is too long to be changed safely here; remove $INSTDIR from it yourself."
LangString PathLeftAlone ${LANG_JAPANESE} "PATH が長すぎるため、ここでは安全に変更できません。$INSTDIR を手で PATH から取り除いてください。"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (c) the korvane authors (MIT License)"

; The PATH value as read, the folder to look for, and what the walk below
; makes of them.
Var PathValue
Var PathDir
Var PathRest   ; PathValue without the entries naming PathDir
Var PathFound  ; 1 when PathValue named PathDir
Var PathEntry
Var PathBare
Var PathChar
Var PathAt
Var PathKept

; Walks PathValue entry by entry and keeps, in their order, every entry that
; does not name PathDir (with or without a trailing backslash; Windows paths
; are compared without regard to case, as StrCmp does). Empty entries are
; kept as they were. Installer and uninstaller each need their own copy.
!macro DEFINE_PATH_WITHOUT prefix
Function ${prefix}PathWithout
  StrCpy $PathRest ""
  StrCpy $PathFound 0
  StrCpy $PathKept 0
  StrCpy $PathEntry ""
  StrCpy $PathAt 0
  ${Do}
    StrCpy $PathChar $PathValue 1 $PathAt
    ${If} $PathChar == ";"
    ${OrIf} $PathChar == ""
      StrCpy $PathBare $PathEntry
      StrCpy $PathChar $PathEntry 1 -1
      ${If} $PathChar == "\"
        StrCpy $PathBare $PathEntry -1
      ${EndIf}
      ${If} $PathBare == $PathDir
        StrCpy $PathFound 1
      ${Else}
        ${If} $PathKept > 0
          StrCpy $PathRest "$PathRest;"
        ${EndIf}
        StrCpy $PathRest "$PathRest$PathEntry"
        IntOp $PathKept $PathKept + 1
      ${EndIf}
      StrCpy $PathEntry ""
      StrCpy $PathChar $PathValue 1 $PathAt
      ${If} $PathChar == ""
        ${ExitDo}
      ${EndIf}
    ${Else}
      StrCpy $PathEntry "$PathEntry$PathChar"
    ${EndIf}
    IntOp $PathAt $PathAt + 1
  ${Loop}
FunctionEnd
!macroend
!insertmacro DEFINE_PATH_WITHOUT ""
!insertmacro DEFINE_PATH_WITHOUT "un."

; Reads the user's PATH into PathValue. NSIS strings hold fewer than
; NSIS_MAX_STRLEN characters; a value that fills one may have been cut, and
; writing it back would lose the rest, so such a PATH is left alone.
!macro READ_USER_PATH fits
  ReadRegStr $PathValue HKCU "${ENVIRONMENT_KEY}" "Path"
  StrLen $PathAt $PathValue
  StrCpy ${fits} 1
  ${If} $PathAt >= ${MAX_PATH_VALUE}
    StrCpy ${fits} 0
  ${EndIf}
!macroend

Section "korvane"
  SetOutPath "$INSTDIR"
  File "/oname=korvane.exe" "${STAGE}/bin/korvane.exe"
  File "${STAGE}/README.md"
  File "${STAGE}/README.ja.md"
  File "${STAGE}/LICENSE.txt"
  File "${STAGE}/MANUAL.txt"
  File "${STAGE}/MANUAL.ja.txt"
  ; The page in one file, where the build had Emscripten to make it.
  !if /FileExists "${STAGE}/korvane.html"
    File "${STAGE}/korvane.html"
  !endif
  ; The pictures the READMEs show, where their links find them.
  SetOutPath "$INSTDIR\docs"
  File "${STAGE}/docs/example-left.png"
  File "${STAGE}/docs/example-right.png"
  File "${STAGE}/docs/web.png"
  ; The example file the READMEs and the manual pages use.
  SetOutPath "$INSTDIR\examples"
  File "${STAGE}/examples/chirp.wav"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; A Start-menu folder with the page and both READMEs.
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  !if /FileExists "${STAGE}/korvane.html"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}\korvane.html.lnk" "$INSTDIR\korvane.html"
  !endif
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\README.md.lnk" "$INSTDIR\README.md"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\README.ja.md.lnk" "$INSTDIR\README.ja.md"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "the korvane authors"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvane.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; The folder goes at the end of the user's PATH, once.
  !insertmacro READ_USER_PATH $0
  ${If} $0 == 1
    StrCpy $PathDir "$INSTDIR"
    Call PathWithout
    ${If} $PathFound == 0
      ${If} $PathValue != ""
        StrCpy $1 $PathValue 1 -1
        ${If} $1 != ";"
          StrCpy $PathValue "$PathValue;"
        ${EndIf}
      ${EndIf}
      StrLen $1 "$PathValue$INSTDIR"
      ${If} $1 >= ${MAX_PATH_VALUE}
        StrCpy $0 0
      ${Else}
        WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" "$PathValue$INSTDIR"
        SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} $0 == 0
    MessageBox MB_ICONEXCLAMATION|MB_OK "$(PathTooLong)" /SD IDOK
  ${EndIf}
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\korvane.exe"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\README.ja.md"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\MANUAL.txt"
  Delete "$INSTDIR\MANUAL.ja.txt"
  Delete "$INSTDIR\korvane.html"
  Delete "$INSTDIR\docs\example-left.png"
  Delete "$INSTDIR\docs\example-right.png"
  Delete "$INSTDIR\docs\web.png"
  Delete "$INSTDIR\examples\chirp.wav"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: the user may have put files of their own there.
  RMDir "$INSTDIR\docs"
  RMDir "$INSTDIR\examples"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}\korvane.html.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\README.md.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\README.ja.md.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  !insertmacro READ_USER_PATH $0
  ${If} $0 == 1
    StrCpy $PathDir "$INSTDIR"
    Call un.PathWithout
    ${If} $PathFound == 1
      ${If} $PathRest == ""
        DeleteRegValue HKCU "${ENVIRONMENT_KEY}" "Path"
      ${Else}
        WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" $PathRest
      ${EndIf}
      SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
    ${EndIf}
  ${Else}
    MessageBox MB_ICONEXCLAMATION|MB_OK "$(PathLeftAlone)" /SD IDOK
  ${EndIf}

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

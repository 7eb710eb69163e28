; The Windows installer: every format in its standard folder, both widths on 64-bit Windows and the
; 32-bit files alone on 32-bit Windows, the VST 2 folders on pages of their own, and an uninstaller
; that takes away what was installed and the folders the installer made, nothing else.
;
; makensis -DVERSION=1.0.0 -DVENDOR=... -DURL=... -DSTAGE=<folder> -DOUTFILE=<file> quorvane.nsi
; STAGE holds win64\ and win32\ as `cmake --install` puts them (VST2\, CLAP\, VST3\, the host and
; the README).
;
; Silent: Quorvane-<version>-windows-setup.exe /S [/VST2DIR64=<folder>] [/VST2DIR32=<folder>] [/D=<folder>]
; (/D last, as NSIS wants it: the folder of quorvane-host.exe and the documentation).

Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane"

Name "Quorvane ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "Quorvane ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Quorvane"
VIAddVersionKey /LANG=1033 "CompanyName" "${VENDOR}"
VIAddVersionKey /LANG=1033 "FileDescription" "Quorvane ${VERSION} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${VENDOR}, ${URL}"

Var Vst2Dir64
Var Vst2Dir32
Var Vst3Dir
Var Clap64Dir
Var Clap32Dir

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "This installs Quorvane ${VERSION}, a software instrument, as a VST 3, CLAP and VST 2 plug-in for your DAW, and the command-line host quorvane-host.$\r$\n$\r$\nThe VST 3 and CLAP plug-ins go into the standard folders, where every host finds them. The next pages ask where the VST 2 plug-ins go."
!insertmacro MUI_PAGE_WELCOME

!define MUI_PAGE_HEADER_TEXT "Program folder"
!define MUI_PAGE_HEADER_SUBTEXT "Where quorvane-host and the documentation go."
!define MUI_DIRECTORYPAGE_TEXT_TOP "quorvane-host.exe and the documentation are installed into this folder. The plug-ins go into the plug-in folders of their formats."
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipOn32BitWindows
!define MUI_PAGE_HEADER_TEXT "VST 2 folder for 64-bit hosts"
!define MUI_PAGE_HEADER_SUBTEXT "Where the 64-bit Quorvane.dll goes."
!define MUI_DIRECTORYPAGE_TEXT_TOP "The 64-bit VST 2 plug-in Quorvane.dll is installed into this folder. Choose the folder your 64-bit DAW scans for VST 2 plug-ins."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "VST 2 folder (64-bit)"
!define MUI_DIRECTORYPAGE_VARIABLE $Vst2Dir64
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_HEADER_TEXT "VST 2 folder for 32-bit hosts"
!define MUI_PAGE_HEADER_SUBTEXT "Where the 32-bit Quorvane.dll goes."
!define MUI_DIRECTORYPAGE_TEXT_TOP "The 32-bit VST 2 plug-in Quorvane.dll is installed into this folder. Choose the folder your 32-bit DAW scans for VST 2 plug-ins."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "VST 2 folder (32-bit)"
!define MUI_DIRECTORYPAGE_VARIABLE $Vst2Dir32
!insertmacro MUI_PAGE_DIRECTORY

!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function SkipOn32BitWindows
  ${IfNot} ${RunningX64}
    Abort
  ${EndIf}
FunctionEnd

; The registry value NAME of the uninstall key, or DEFAULT where there is none.
!macro ReadSetting OUT NAME DEFAULT
  ReadRegStr ${OUT} HKLM "${UNINSTALL_KEY}" "${NAME}"
  ${If} ${OUT} == ""
    StrCpy ${OUT} "${DEFAULT}"
  ${EndIf}
!macroend

Function .onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  ; An earlier installation's folders come first, so installing again replaces it in place.
  ${If} $INSTDIR == ""
    !insertmacro ReadSetting $INSTDIR "InstallLocation" ""
  ${EndIf}
  ${If} $INSTDIR == ""
    ${If} ${RunningX64}
      StrCpy $INSTDIR "$PROGRAMFILES64\Quorvane"
    ${Else}
      StrCpy $INSTDIR "$PROGRAMFILES\Quorvane"
    ${EndIf}
  ${EndIf}

  ; VST 2 has no standard folder: hosts read the one named under Software\VST, in the registry
  ; view of their own width, and many use Program Files\VstPlugins.
  ${If} ${RunningX64}
    ReadRegStr $0 HKLM "Software\VST" "VSTPluginsPath"
    ${If} $0 == ""
      StrCpy $0 "$PROGRAMFILES64\VstPlugins"
    ${EndIf}
    !insertmacro ReadSetting $Vst2Dir64 "Vst2Folder64" $0
    SetRegView 32
    ReadRegStr $0 HKLM "Software\VST" "VSTPluginsPath"
    SetRegView 64
    ${If} $0 == ""
      StrCpy $0 "$PROGRAMFILES32\VstPlugins"
    ${EndIf}
    !insertmacro ReadSetting $Vst2Dir32 "Vst2Folder32" $0
    StrCpy $Vst3Dir "$COMMONFILES64\VST3"
    StrCpy $Clap64Dir "$COMMONFILES64\CLAP"
  ${Else}
    ReadRegStr $0 HKLM "Software\VST" "VSTPluginsPath"
    ${If} $0 == ""
      StrCpy $0 "$PROGRAMFILES\VstPlugins"
    ${EndIf}
    !insertmacro ReadSetting $Vst2Dir32 "Vst2Folder32" $0
    StrCpy $Vst3Dir "$COMMONFILES\VST3"
  ${EndIf}
  StrCpy $Clap32Dir "$COMMONFILES32\CLAP"

  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/VST2DIR64=" $0
  ${IfNot} ${Errors}
    StrCpy $Vst2Dir64 $0
  ${EndIf}
  ClearErrors
  ${GetOptions} $1 "/VST2DIR32=" $0
  ${IfNot} ${Errors}
    StrCpy $Vst2Dir32 $0
  ${EndIf}
FunctionEnd

; Notes FOLDER under the registry value NAME when this installation makes it, so the uninstaller
; takes it away again; a folder an earlier installation made stays noted.
!macro NoteNewFolder NAME FOLDER
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "${NAME}"
  ${If} $0 != "${FOLDER}"
    StrCpy $0 ""
    ${IfNot} ${FileExists} "${FOLDER}\*.*"
      StrCpy $0 "${FOLDER}"
    ${EndIf}
  ${EndIf}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "${NAME}" $0
!macroend

; Takes away a VST 2 DLL an earlier installation put into another folder than this one's.
!macro MoveVst2 WIDTH NEWFOLDER
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "Vst2Folder${WIDTH}"
  ${If} $0 != ""
  ${AndIf} $0 != "${NEWFOLDER}"
    Delete "$0\Quorvane.dll"
    ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "CreatedVst2Folder${WIDTH}"
    ${If} $1 != ""
      RMDir $1
    ${EndIf}
    DeleteRegValue HKLM "${UNINSTALL_KEY}" "CreatedVst2Folder${WIDTH}"
  ${EndIf}
!macroend

Section "Quorvane"
  ${If} ${RunningX64}
    SetRegView 64
  ${Else}
    DetailPrint "32-bit Windows: the 32-bit plug-ins and host are installed, the 64-bit ones left out."
  ${EndIf}
  !insertmacro MoveVst2 32 $Vst2Dir32
  !insertmacro NoteNewFolder "CreatedProgramFolder" $INSTDIR
  !insertmacro NoteNewFolder "CreatedVst3Folder" $Vst3Dir
  !insertmacro NoteNewFolder "CreatedClap32Folder" $Clap32Dir
  !insertmacro NoteNewFolder "CreatedVst2Folder32" $Vst2Dir32
  ${If} ${RunningX64}
    !insertmacro MoveVst2 64 $Vst2Dir64
    !insertmacro NoteNewFolder "CreatedClap64Folder" $Clap64Dir
    !insertmacro NoteNewFolder "CreatedVst2Folder64" $Vst2Dir64
  ${EndIf}

  SetOutPath "$Vst3Dir\Quorvane.vst3\Contents\Resources"
  File "${STAGE}\win32\VST3\Quorvane.vst3\Contents\Resources\moduleinfo.json"
  SetOutPath "$Vst3Dir\Quorvane.vst3\Contents\x86-win"
  File "${STAGE}\win32\VST3\Quorvane.vst3\Contents\x86-win\Quorvane.vst3"
  SetOutPath $Clap32Dir
  File "${STAGE}\win32\CLAP\Quorvane.clap"
  SetOutPath $Vst2Dir32
  File "${STAGE}\win32\VST2\Quorvane.dll"
  SetOutPath $INSTDIR
  File "${STAGE}\win32\README.md"
  ${If} ${RunningX64}
    SetOutPath "$Vst3Dir\Quorvane.vst3\Contents\x86_64-win"
    File "${STAGE}\win64\VST3\Quorvane.vst3\Contents\x86_64-win\Quorvane.vst3"
    SetOutPath $Clap64Dir
    File "${STAGE}\win64\CLAP\Quorvane.clap"
    SetOutPath $Vst2Dir64
    File "${STAGE}\win64\VST2\Quorvane.dll"
    SetOutPath $INSTDIR
    File "${STAGE}\win64\quorvane-host.exe"
  ${Else}
    SetOutPath $INSTDIR
    File "${STAGE}\win32\quorvane-host.exe"
  ${EndIf}

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quorvane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${VENDOR}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${URL}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" $INSTDIR
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Vst2Folder32" $Vst2Dir32
  ${If} ${RunningX64}
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Vst2Folder64" $Vst2Dir64
  ${EndIf}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Vst3Folder" $Vst3Dir
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

; Removes FOLDER if this product's installation made it and nothing else has been put into it.
!macro RemoveNotedFolder NAME
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "${NAME}"
  ${If} $0 != ""
    RMDir $0
  ${EndIf}
!macroend

Function un.onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  ReadRegStr $Vst3Dir HKLM "${UNINSTALL_KEY}" "Vst3Folder"
  ReadRegStr $Vst2Dir32 HKLM "${UNINSTALL_KEY}" "Vst2Folder32"
  ReadRegStr $Vst2Dir64 HKLM "${UNINSTALL_KEY}" "Vst2Folder64"
  ${If} $Vst3Dir != ""
    Delete "$Vst3Dir\Quorvane.vst3\Contents\Resources\moduleinfo.json"
    Delete "$Vst3Dir\Quorvane.vst3\Contents\x86-win\Quorvane.vst3"
    Delete "$Vst3Dir\Quorvane.vst3\Contents\x86_64-win\Quorvane.vst3"
    RMDir "$Vst3Dir\Quorvane.vst3\Contents\Resources"
    RMDir "$Vst3Dir\Quorvane.vst3\Contents\x86-win"
    RMDir "$Vst3Dir\Quorvane.vst3\Contents\x86_64-win"
    RMDir "$Vst3Dir\Quorvane.vst3\Contents"
    RMDir "$Vst3Dir\Quorvane.vst3"
  ${EndIf}
  Delete "$COMMONFILES32\CLAP\Quorvane.clap"
  ${If} ${RunningX64}
    Delete "$COMMONFILES64\CLAP\Quorvane.clap"
  ${EndIf}
  ${If} $Vst2Dir32 != ""
    Delete "$Vst2Dir32\Quorvane.dll"
  ${EndIf}
  ${If} $Vst2Dir64 != ""
    Delete "$Vst2Dir64\Quorvane.dll"
  ${EndIf}
  Delete "$INSTDIR\quorvane-host.exe"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\uninstall.exe"

  !insertmacro RemoveNotedFolder "CreatedVst3Folder"
  !insertmacro RemoveNotedFolder "CreatedClap32Folder"
  !insertmacro RemoveNotedFolder "CreatedClap64Folder"
  !insertmacro RemoveNotedFolder "CreatedVst2Folder32"
  !insertmacro RemoveNotedFolder "CreatedVst2Folder64"
  !insertmacro RemoveNotedFolder "CreatedProgramFolder"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

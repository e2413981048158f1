#!/usr/bin/env bash
# Makes the fresh Wine prefix $WINEPREFIX for the Windows tests. Usage: wine_prefix.sh WINE
#  - the user's known folders point below %CALVEROND_WINE_HOME%, so each
#    Windows program started with that variable resolves its folders through
#    SHGetKnownFolderPath into its own home, as a redirected profile would on
#    Windows;
#  - a crashed program ends at once with its exception code: the debugger
#    run on a crash is a command that exits. Wine's own (winedbg) would attach
#    to the crashed program and keep its output pipes open, so the test that
#    started it would wait for the suite's hang limit instead of failing.
set -euo pipefail
WINE=$1
"$WINE" wineboot -i >/dev/null 2>&1
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
for entry in 'AppData=AppData\Roaming' 'Local AppData=AppData\Local' 'Personal=Documents' 'Desktop=Desktop' \
  '{374DE290-123F-4565-9164-39C4925E467B}=Downloads'; do
  "$WINE" reg add "$key" /v "${entry%%=*}" /t REG_EXPAND_SZ /d "%CALVEROND_WINE_HOME%\\${entry#*=}" /f >/dev/null
done
"$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d 'C:\windows\system32\cmd.exe /c exit 1' /f >/dev/null

#!/usr/bin/env bash
# Points the user's known folders of the Wine prefix ($WINEPREFIX) below
# %CALVEROND_WINE_HOME%, so each Windows program started with that variable
# resolves its folders through SHGetKnownFolderPath into its own home, as a
# redirected profile would on Windows. Usage: wine_folders.sh WINE
set -euo pipefail
WINE=$1
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
for entry in 'AppData=AppData\Roaming' 'Local AppData=AppData\Local' 'Personal=Documents' 'Desktop=Desktop' \
  '{374DE290-123F-4565-9164-39C4925E467B}=Downloads'; do
  "$WINE" reg add "$key" /v "${entry%%=*}" /t REG_EXPAND_SZ /d "%CALVEROND_WINE_HOME%\\${entry#*=}" /f >/dev/null
done

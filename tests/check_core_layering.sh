#!/usr/bin/env bash
# Fails when a file of the core includes a widget header or needs a running
# GUI application: the command-line tool links the core without either. (The core
# links no GUI module at all, so a picture header fails its build.)
set -euo pipefail
core="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src/core}"
pattern='^\s*#\s*include\s*[<"](QtWidgets[>/]|(QWidget|QApplication|QGuiApplication|QScreen|QMainWindow|QDialog|QMessageBox|QAction|QMenu|QLabel|QPushButton|QLineEdit|QTableView|QHeaderView|QStyle)[>."])'
if hits="$(grep -rnE "$pattern" "$core")"; then
  echo "The core must not include widget or GUI-application headers:" >&2
  echo "$hits" >&2
  exit 1
fi
echo "core layering ok"

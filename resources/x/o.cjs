/* Tablora skin: a Qt style sheet the skin engine applies to the main window.
   Surfaces keep the button-face colour the window and its frame take; buttons, the frame,
   the list, the separator box and the progress bar get a calm blue look. */

QPushButton {
    color: #17324d;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffffff, stop: 1 #dbe6f1);
    border: 1px solid #8ea7c0;
    border-radius: 5px;
    padding: 4px 12px;
    min-height: 18px;
}
QPushButton:hover {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffffff, stop: 1 #c9ddf2);
    border-color: #3a78b8;
}
QPushButton:pressed {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #bcd3ea, stop: 1 #d9e6f3);
    border-color: #2c5f93;
}
QPushButton:focus {
    border: 1px solid #3a78b8;
}

QGroupBox {
    border: 1px solid #a9bcd0;
    border-radius: 6px;
    margin-top: 14px;
    padding: 8px 6px 4px 6px;
    font-weight: bold;
    color: #1f4e79;
}
QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 10px;
    padding: 0 4px;
}
QRadioButton, QCheckBox {
    color: #17324d;
    spacing: 6px;
}

QListView, QTreeView, QListWidget, QTreeWidget {
    border: 1px solid #8ea7c0;
    border-radius: 4px;
    selection-background-color: #3a78b8;
    selection-color: #ffffff;
}
QHeaderView::section {
    color: #17324d;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #f7fafd, stop: 1 #dfe8f1);
    border: none;
    border-right: 1px solid #c3d1df;
    border-bottom: 1px solid #a9bcd0;
    padding: 3px 6px;
    font-weight: bold;
}

QLineEdit {
    border: 1px solid #8ea7c0;
    border-radius: 4px;
    padding: 2px 5px;
    selection-background-color: #3a78b8;
}
QLineEdit:focus {
    border-color: #3a78b8;
}

QProgressBar {
    border: 1px solid #8ea7c0;
    border-radius: 5px;
    background-color: #f3f6f9;
    color: #17324d;
    text-align: center;
    min-height: 14px;
}
QProgressBar::chunk {
    border-radius: 4px;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #74aee0, stop: 1 #2f6ead);
}

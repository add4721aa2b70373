// SPDX-License-Identifier: MIT
// Starts the window: string table, main window from its .ui, the links between them.
#pragma once

#include "engine/Conversion.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTranslator>

#include <functional>

#include <memory>
#include <optional>

class QMainWindow;
class QvDropView;
class QCheckBox;

namespace Ui {
class MainWindow;
}

namespace ptcdrop {
class BatchController;
class ManualWindow;
class SummaryPanel;
class X11CloseRequests;

// A batch waiting for the running one to end. Without `gzip` it runs with the window's
// switch, and later files handed over by the desktop with no switch of their own join it.
struct PendingBatch
{
    QList<QByteArray> files;
    std::optional<bool> gzip;
    bool join = false;
};
} // namespace ptcdrop

class QvAppDelegate : public QObject
{
    Q_OBJECT

public:
    QvAppDelegate();
    ~QvAppDelegate() override;

    // Loads the string table, builds the window and shows it.
    void applicationDidFinishLaunching();

    // Converts `files` as one drop of them, with `gzip`, when given, as their own switch
    // (the window's switch stays as it is); files handed over while a batch runs wait for
    // it to end, then go as one batch. The files are named by the system's bytes (a command
    // line's, a file-open event's).
    void openFiles(const QList<QByteArray>& files, std::optional<bool> gzip = std::nullopt);
    // A request from another start of the program: converts `files` (with `join`, joins the
    // series of each piece) as one batch when its turn comes: after the running batch and
    // every request that came before. `gzip`, when given, is the switch for these files
    // alone; it never changes the window's. False, and nothing queued, once the window is
    // closing.
    bool queueRequest(const QList<QByteArray>& files, std::optional<bool> gzip, bool join);

    QMainWindow* window() const { return m_window.get(); }
    QvDropView* dropView() const;
    QCheckBox* gzipCheckBox() const;
    ptcdrop::BatchController* batches() const { return m_batches; }
    ptcdrop::SummaryPanel* summaryPanel() const { return m_summary; }

    // Asks for one piece of a series and gives its path, or an empty text when the user
    // chose none. The default shows a file dialog for .ptc files on `parent`; tests put
    // their own in its place.
    using PieceChooser = std::function<QString(QWidget* parent)>;
    void setPieceChooser(PieceChooser chooser) { m_pieceChooser = std::move(chooser); }
    // Asks for files to convert and gives their paths, none when the user chose none. The
    // default shows a file dialog with multiple selection on `parent`.
    using FilesChooser = std::function<QStringList(QWidget* parent)>;
    void setFilesChooser(FilesChooser chooser) { m_filesChooser = std::move(chooser); }
    // File > Convert Files… (Ctrl+O, Enter on the drop area): the chosen files as one drop
    // of them.
    void convertFiles();
    // Edit > Paste (Ctrl+V): the files on the clipboard as one drop of them.
    void pasteFiles();
    // Show Outputs: the outputs the summary tells of in the file manager; the window says so
    // when nothing could show them.
    void showOutputs();

    // A batch that took longer than this while the window was not active ends with a
    // desktop notification and the window asking for attention.
    void setNotifyAfter(int milliseconds) { m_notifyAfter = milliseconds; }
    // File > Join Pieces…: joins the chosen piece's series on the worker, with the gzip
    // switch as it stands, the alerts and the progress of a batch.
    void joinPieces();

    // How long closing the window waits for a running batch to stop.
    static constexpr int kStopTimeout = 2500;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void connectBatches();
    void connectMenus();
    void showAbout();
    void showManual();
    void notifyIfUnwatched();
    void batchFinished();
    void startPending();
    void startBatch(const ptcdrop::PendingBatch& batch);
    // The files waiting for the running batch, shown in its progress window.
    void showWaiting();
    void closeDuringBatch();

    QTranslator m_strings;
    QTranslator m_qtStrings; // the toolkit's own texts (file dialogs, standard buttons)
    std::unique_ptr<Ui::MainWindow> m_ui;
    std::unique_ptr<QMainWindow> m_window;
    ptcdrop::BatchController* m_batches = nullptr; // a child of the window
    ptcdrop::SummaryPanel* m_summary = nullptr;    // a child of the window
    QPointer<ptcdrop::ManualWindow> m_manual;
    std::unique_ptr<ptcdrop::X11CloseRequests> m_closeRequests;
    QList<ptcdrop::PendingBatch> m_pending;
    PieceChooser m_pieceChooser;
    FilesChooser m_filesChooser;
    int m_notifyAfter = 5000;
    bool m_closing = false;
};

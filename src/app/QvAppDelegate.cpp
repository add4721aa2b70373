// SPDX-License-Identifier: MIT
// The application delegate: builds the window from MainWindow.ui, runs its batches through
// the batch controller, and ends the application when the window closes.
#include "app/QvAppDelegate.h"

#include "app/BatchController.h"
#include "app/DesktopNotification.h"
#include "app/DropViewAccessible.h"
#include "app/ManualWindow.h"
#include "app/ProgressWindow.h"
#include "app/QvDropView.h"
#include "app/ShowOutputs.h"
#include "app/SummaryAnnouncement.h"
#include "app/SummaryPanel.h"
#include "app/WindowSettings.h"
#include "app/X11CloseRequests.h"
#include "engine/DroppedNames.h"
#include "engine/Messages.h"
#include "ui_MainWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <utility>

QvAppDelegate::QvAppDelegate() = default;

QvAppDelegate::~QvAppDelegate()
{
    m_closeRequests.reset();
    if (m_batches != nullptr)
        m_batches->stop(-1);
    QCoreApplication::removeTranslator(&m_strings);
    QCoreApplication::removeTranslator(&m_qtStrings);
}

void QvAppDelegate::applicationDidFinishLaunching()
{
    // Before the window exists: its texts are looked up while it is built. The toolkit's own
    // texts (file dialogs, standard buttons) come from its translations, where installed.
    ptcdrop::loadStringTable(m_strings, QLocale());
    QCoreApplication::installTranslator(&m_strings);
    if (m_qtStrings.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&m_qtStrings);

    // Before any accessible interface of the window is asked for; a factory installed before
    // the application object would be lost.
    QAccessible::installFactory(&DropViewAccessible::factory);
    QAccessible::installFactory(&SummaryAnnouncement::factory);

    buildWindow();
    connectBatches();
    connectMenus();
    m_window->installEventFilter(this);
    // Documents handed over by the desktop (QFileOpenEvent) reach the application object.
    QCoreApplication::instance()->installEventFilter(this);
    m_window->show();
    m_closeRequests = std::make_unique<ptcdrop::X11CloseRequests>(m_window.get());
}

void QvAppDelegate::buildWindow()
{
    m_window = std::make_unique<QMainWindow>();
    m_ui = std::make_unique<Ui::MainWindow>();
    m_ui->setupUi(m_window.get());
    m_ui->dropView->setGzipButton(m_ui->gzipCheckBox);
    // The switch as the user left it; each change is kept for the next start.
    m_ui->gzipCheckBox->setChecked(ptcdrop::rememberedGzip());
    connect(m_ui->gzipCheckBox, &QAbstractButton::toggled, this, &ptcdrop::rememberGzip);
    m_ui->showOutputsButton->hide();
    // A Tab stop once there is something to read.
    m_ui->summaryLabel->setFocusPolicy(Qt::NoFocus);
    // A folder's path cannot be wrapped: rather than widen the window, the label is cut,
    // and its tooltip and accessible name keep the whole text.
    m_ui->summaryLabel->setMinimumWidth(1);
    m_summary =
        new ptcdrop::SummaryPanel({m_ui->summaryLabel, m_ui->detailsList, m_ui->noticeLabel,
                                   m_ui->showOutputsButton, m_ui->undoButton, m_ui->undoAction},
                                  m_window.get());
}

void QvAppDelegate::connectBatches()
{
    m_batches = new ptcdrop::BatchController(m_window.get());
    // The worker reads the switch through this mirror, never the widget.
    m_batches->setGzip(m_ui->gzipCheckBox->isChecked());
    connect(m_ui->gzipCheckBox, &QAbstractButton::toggled, m_batches,
            &ptcdrop::BatchController::setGzip);
    connect(m_ui->dropView, &QvDropView::batchDropped, m_batches,
            [this](const QList<QByteArray>& names) {
                m_summary->setKeyboardStart(false);
                m_batches->startNames(names);
            });
    connect(m_batches, &ptcdrop::BatchController::runningChanged, m_ui->dropView,
            &QvDropView::setRefusingDrops);
    connect(m_batches, &ptcdrop::BatchController::runningChanged, this, [this](bool running) {
        if (running)
            m_summary->batchStarted();
        // One batch at a time: the items wait, as drops do, while one runs.
        for (QAction* action : {m_ui->joinAction, m_ui->convertAction, m_ui->pasteAction})
            action->setEnabled(!running);
    });
    connect(m_batches, &ptcdrop::BatchController::finished, this, &QvAppDelegate::batchFinished);
}

void QvAppDelegate::connectMenus()
{
    connect(m_ui->quitAction, &QAction::triggered, m_window.get(), &QWidget::close);
    m_batches->addWindowAction(m_ui->quitAction);
    connect(m_ui->aboutAction, &QAction::triggered, this, &QvAppDelegate::showAbout);
    connect(m_ui->manualAction, &QAction::triggered, this, &QvAppDelegate::showManual);
    connect(m_ui->joinAction, &QAction::triggered, this, &QvAppDelegate::joinPieces);
    connect(m_ui->convertAction, &QAction::triggered, this, &QvAppDelegate::convertFiles);
    connect(m_ui->dropView, &QvDropView::activated, this, &QvAppDelegate::convertFiles);
    connect(m_ui->pasteAction, &QAction::triggered, this, &QvAppDelegate::pasteFiles);
    connect(m_ui->showOutputsButton, &QAbstractButton::clicked, this, &QvAppDelegate::showOutputs);
}

QvDropView* QvAppDelegate::dropView() const
{
    return m_ui ? m_ui->dropView : nullptr;
}

QCheckBox* QvAppDelegate::gzipCheckBox() const
{
    return m_ui ? m_ui->gzipCheckBox : nullptr;
}

namespace {

QList<QByteArray> absoluteNames(const QList<QByteArray>& files)
{
    QList<QByteArray> absolute;
    for (const QByteArray& file : files)
        // Not cleaned: "link/.." must mean what the kernel makes of it.
        absolute.append(file.startsWith('/') ? file
                                             : QFile::encodeName(QDir::currentPath()) + '/' + file);
    return absolute;
}

} // namespace

void QvAppDelegate::openFiles(const QList<QByteArray>& files, std::optional<bool> gzip)
{
    // Several files handed over one after another (one open event each) make one batch.
    if (!files.isEmpty()) {
        if (m_pending.isEmpty() || m_pending.last().gzip != gzip || m_pending.last().join)
            m_pending.append(ptcdrop::PendingBatch{{}, gzip, false});
        m_pending.last().files.append(absoluteNames(files));
    }
    showWaiting();
    QTimer::singleShot(0, this, &QvAppDelegate::startPending);
}

bool QvAppDelegate::queueRequest(const QList<QByteArray>& files, std::optional<bool> gzip,
                                 bool join)
{
    if (m_closing || m_batches == nullptr)
        return false;
    if (files.isEmpty())
        return true; // nothing to convert; the window's switch stays as the user set it
    m_pending.append(ptcdrop::PendingBatch{absoluteNames(files), gzip, join});
    showWaiting();
    QTimer::singleShot(0, this, &QvAppDelegate::startPending);
    return true;
}

void QvAppDelegate::startPending()
{
    while (!m_pending.isEmpty() && !m_closing && m_batches != nullptr && !m_batches->isRunning())
        startBatch(m_pending.takeFirst());
    showWaiting();
}

void QvAppDelegate::startBatch(const ptcdrop::PendingBatch& batch)
{
    if (batch.files.isEmpty())
        return;
    // A request's own switch holds for its files alone: the window's stays as the user set
    // it, for the running batch and every later one.
    if (batch.join) {
        m_batches->startJob(
            batch.files.size(),
            [files = batch.files](ptcdrop::Conversion& conversion, ptcdrop::AlertSink& alerts) {
                return ptcdrop::joinDroppedNames(conversion, alerts, files);
            },
            batch.gzip);
    } else {
        m_batches->startNames(batch.files, batch.gzip);
    }
}

void QvAppDelegate::showWaiting()
{
    if (m_batches == nullptr)
        return;
    qsizetype waiting = 0;
    for (const ptcdrop::PendingBatch& batch : m_pending)
        waiting += batch.files.size();
    m_batches->progressWindow()->setWaiting(m_batches->isRunning() ? waiting : 0);
}

void QvAppDelegate::batchFinished()
{
    // The next batch, if one waits, starts first: the summary then covers both.
    startPending();
    const bool idle = !m_batches->isRunning();
    m_summary->batchFinished(*m_batches, idle);
    if (idle)
        notifyIfUnwatched();
}

void QvAppDelegate::notifyIfUnwatched()
{
    // Watched when the window or one of its own (the progress window, an alert) is active.
    bool watched = false;
    for (const QWidget* window = QApplication::activeWindow(); window != nullptr && !watched;
         window = window->parentWidget())
        watched = window == m_window.get();
    if (m_summary->session().duration() < m_notifyAfter || watched)
        return;
    const QPointer<QvAppDelegate> self(this);
    ptcdrop::notifyDesktop(
        qtTrId("window.notification.title"), m_summary->session().text(), this,
        m_summary->session().summary().outputs.isEmpty() ? std::function<void()>() : [self] {
            if (self)
                self->showOutputs();
        });
    QApplication::alert(m_window.get());
}

void QvAppDelegate::showOutputs()
{
    if (m_summary == nullptr)
        return;
    const QPointer<ptcdrop::SummaryPanel> summary(m_summary);
    ptcdrop::showOutputs(m_summary->outputs(), this, [summary] {
        if (summary)
            summary->showNotice(qtTrId("window.showOutputs.none"));
    });
}

bool QvAppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FileOpen && watched == QCoreApplication::instance()) {
        const QString file = static_cast<QFileOpenEvent*>(event)->file();
        if (!file.isEmpty())
            openFiles({QFile::encodeName(file)});
        return true;
    }
    // The window's close ends the application, whatever other windows are still open and
    // whether or not anything was ever dropped. Nothing is saved. A running batch is
    // stopped first, as Cancel would stop it, so that it leaves nothing partial behind.
    if (watched == m_window.get() && event->type() == QEvent::Close) {
        m_closing = true;
        closeDuringBatch();
        QCoreApplication::quit();
    }
    return QObject::eventFilter(watched, event);
}

void QvAppDelegate::closeDuringBatch()
{
    if (m_batches == nullptr || m_batches->stop(kStopTimeout))
        return;
    // The worker is stuck in a call that does not return (a read from a hung device):
    // the window must still go away, and the file in hand has only temporaries to lose.
    std::fputs("ptcdrop: the running batch did not stop in time\n", stderr);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

namespace {

QString choosePiece(QWidget* parent)
{
    QFileDialog dialog(parent, qtTrId("window.join.title"), QString(),
                       qtTrId("window.join.filter"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QStringList chooseFiles(QWidget* parent)
{
    QFileDialog dialog(parent, qtTrId("window.convert.title"), QString(),
                       qtTrId("window.convert.filter"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

void QvAppDelegate::convertFiles()
{
    if (m_batches == nullptr || m_batches->isRunning() || m_closing)
        return;
    const QStringList files =
        m_filesChooser ? m_filesChooser(m_window.get()) : chooseFiles(m_window.get());
    if (files.isEmpty() || m_closing)
        return;
    QList<QByteArray> names;
    for (const QString& file : files)
        names.append(QFile::encodeName(file));
    m_summary->setKeyboardStart(true);
    // As files handed over by the desktop: a batch started meanwhile is waited for.
    openFiles(names);
}

void QvAppDelegate::pasteFiles()
{
    if (m_ui == nullptr || m_closing)
        return;
    // The drop it makes tells the summary that it came from the mouse: told afterwards.
    if (m_ui->dropView->pasteFiles(QGuiApplication::clipboard()->mimeData()))
        m_summary->setKeyboardStart(true);
}

void QvAppDelegate::joinPieces()
{
    if (m_batches == nullptr || m_batches->isRunning() || m_closing)
        return;
    const QString piece =
        m_pieceChooser ? m_pieceChooser(m_window.get()) : choosePiece(m_window.get());
    if (piece.isEmpty() || m_closing)
        return;
    // A batch handed over while the dialog was up may have started: the join then waits
    // for it, as a handed-over one would.
    m_summary->setKeyboardStart(true);
    m_pending.append(ptcdrop::PendingBatch{{QFile::encodeName(piece)}, std::nullopt, true});
    startPending();
}

void QvAppDelegate::showManual()
{
    // The manual page as rendered when the program was built, in a window of its own: no
    // handler for man: links needed.
    const QString page = ptcdrop::manualPage();
    if (!page.isEmpty()) {
        if (m_manual == nullptr)
            m_manual = new ptcdrop::ManualWindow(page, m_window.get());
        m_manual->show();
        m_manual->raise();
        m_manual->activateWindow();
        return;
    }
    // A build without groff: the desktop's viewer for man: links, or the README of a build
    // tree.
    if (QFileInfo::exists(QStringLiteral(PTCDROP_MANUAL_PAGE)) &&
        QDesktopServices::openUrl(QUrl(QStringLiteral("man:ptcdrop(1)"))))
        return;
    const QString readme = QDir(QCoreApplication::applicationDirPath())
                               .absoluteFilePath(QStringLiteral("../../README.md"));
    if (QFileInfo::exists(readme) && QDesktopServices::openUrl(QUrl::fromLocalFile(readme)))
        return;
    QMessageBox missing(QMessageBox::Information, QString(), qtTrId("window.manual.missing"),
                        QMessageBox::Ok, m_window.get());
    missing.setTextFormat(Qt::PlainText);
    missing.exec();
}

void QvAppDelegate::showAbout()
{
    QMessageBox about(QMessageBox::Information, qtTrId("window.menu.about").remove(u'&'),
                      qtTrId("window.about.text").arg(QCoreApplication::applicationVersion()),
                      QMessageBox::Ok, m_window.get());
    about.setTextFormat(Qt::PlainText);
    about.setIconPixmap(m_window->windowIcon().pixmap(64, 64));
    about.exec();
}

// SPDX-License-Identifier: MIT
// One window per session: the window's name on the session bus, and the hand-over to it.
#pragma once

#include <QByteArray>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace ptcdrop {

struct WindowArguments;

// The first window of a session owns a well-known name on the session bus and answers
// Open() there; a later start finds the name taken, hands its files and switches to that
// window and exits. Without a session bus every start keeps its own window.
class SingleInstance : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.ptcdrop.ptcdrop.Window")

public:
    static constexpr const char* kServiceName = "io.github.ptcdrop.ptcdrop";
    static constexpr const char* kObjectPath = "/io/github/ptcdrop/ptcdrop";
    static constexpr const char* kInterface = "io.github.ptcdrop.ptcdrop.Window";

    enum class Role
    {
        Primary,    // this process owns the name: it shows the window and answers Open()
        HandedOver, // another window took the request: this process is done
        Alone,      // no session bus (or it refused us): a window of its own, as before
    };

    // What a running window does with a request handed to it; false refuses it (the
    // window is closing), and the caller then opens a window of its own. `files` are
    // absolute; `gzip`, when given, is the switch for them alone.
    using Receiver = std::function<bool(const QList<QByteArray>& files, std::optional<bool> gzip,
                                        bool join, const QString& activationToken)>;

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Claims the session's window for this process, or hands `request` to the window that
    // has it. `activationToken` is the launcher's startup token, which lets the running
    // window come to the front on behalf of this start. Needs the application object.
    Role claim(const WindowArguments& request, const QString& activationToken);

    // Where Open() calls go once this process is the primary one. Until it is set they are
    // refused.
    void setReceiver(Receiver receiver) { m_receiver = std::move(receiver); }

    // Shows `window` at the front, also when it was minimised, with the token a handed-over
    // start brought.
    static void bringToFront(QWidget* window, const QString& activationToken);

public slots:
    // The bus method: `files` as native bytes ("aay"), already absolute; `gzip` 1 (--gzip),
    // 0 (--no-gzip) or -1 (neither: the window's switch).
    Q_SCRIPTABLE bool Open(const QList<QByteArray>& files, int gzip, bool join,
                           const QString& activationToken);

private:
    Receiver m_receiver;
};

} // namespace ptcdrop

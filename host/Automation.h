#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;

namespace erp::host {

/// Drives the module's windows for headless runs: clicks a named button of the summary window once
/// it shows, saves a picture of the module's windows, and optionally ends the run afterwards.
class Automation : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString press;    ///< objectName of a button of the summary window; empty: none
        QString grabFile; ///< PNG to write; empty: no picture
        bool quitAfterGrab = false;
        int timeoutMs = 120000; ///< gives up when nothing could be grabbed by then
    };

    explicit Automation(Options options, QObject *parent = nullptr);

    /// Starts watching the windows; call before the module opens them.
    void start();
    /// False when a requested step failed (no such button, picture not written, time-out).
    bool succeeded() const { return m_errors.isEmpty(); }
    QStringList errors() const { return m_errors; }

    /// The visible summary window opened last, if any.
    static QWidget *summaryWindow();

private:
    void tick();
    void press();
    void grab();
    void finish();

    Options m_options;
    QTimer m_timer;
    QElapsedTimer m_elapsed;
    bool m_pressStarted = false;
    bool m_pressDone = false;
    bool m_grabbed = false;
    bool m_finished = false;
    int m_modalTicks = 0;
    QStringList m_errors;
};

} // namespace erp::host

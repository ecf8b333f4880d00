/*
 * Polls the application's top-level windows every 50 ms and acts on what it finds: one button
 * press, one picture, then, if asked, closing the windows and leaving the event loop. start() arms
 * the timer and tick() does the deciding, with flags that keep the press, the picture and the
 * ending from happening twice. Failures are gathered in m_errors instead of being thrown, and they
 * decide both succeeded() and the exit code.
 */
#include "Automation.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <cstdio>

namespace erp::host {

namespace {

const QString summaryName = QStringLiteral("F_ResumoVendasLinhaProduto");

/// Visible top-level windows, the summary windows first.
QList<QWidget *> visibleWindows()
{
    QList<QWidget *> summaries;
    QList<QWidget *> others;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup)
            continue;
        (w->objectName() == summaryName ? summaries : others).append(w);
    }
    // This order is also the left-to-right order of the picture in grab() and the closing order in
    // finish().
    return summaries + others;
}

/// A modal window other than a summary window (a message, the error window).
QWidget *otherModal()
{
    QWidget *modal = QApplication::activeModalWidget();
    return modal && modal->objectName() != summaryName ? modal : nullptr;
}

} // namespace

Automation::Automation(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &Automation::tick);
}

void Automation::start()
{
    // quitAfterGrab alone does not start the timer, so without a press or a picture the time-out
    // never runs either.
    if (m_options.press.isEmpty() && m_options.grabFile.isEmpty())
        return;
    m_elapsed.start();
    m_timer.start();
}

QWidget *Automation::summaryWindow()
{
    QWidget *found = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == summaryName)
            found = w;
    }
    return found;
}

void Automation::tick()
{
    if (m_finished)
        return;
    QWidget *summary = summaryWindow();
    // The flag is set before the click is queued, so the next ticks cannot queue a second one.
    if (!m_options.press.isEmpty() && !m_pressStarted && summary) {
        m_pressStarted = true;
        // Clicked from its own timer: a message the click raises runs a nested loop, and this
        // timer must keep ticking inside it.
        QTimer::singleShot(0, this, &Automation::press);
    }

    // m_pressDone turns true only once the click has returned, so it stays false while a message
    // raised by the click is still open.
    const bool pressSettled = m_options.press.isEmpty() || m_pressDone;
    // Counts consecutive ticks with a message up and falls back to 0 when it goes. Four ticks at
    // 50 ms are about 200 ms, which passes over a window that only flashes by.
    m_modalTicks = otherModal() ? m_modalTicks + 1 : 0;
    // A message shown on the way (a refusal, an error) is part of what the run produced.
    const bool messageUp = m_modalTicks >= 4;
    if (!m_grabbed && ((summary && pressSettled && !otherModal()) || messageUp)) {
        if (!m_options.grabFile.isEmpty())
            grab();
        m_grabbed = true;
        // Without quitAfterGrab the timer goes on while a press is still due, for example when a
        // message was pictured before the summary window opened.
        if (m_options.quitAfterGrab)
            finish();
        else if (m_options.press.isEmpty() || m_pressDone)
            m_timer.stop();
        return;
    }
    if (!m_grabbed && m_elapsed.hasExpired(m_options.timeoutMs)) {
        m_errors << QStringLiteral("no window of the module showed in time");
        finish();
    }
}

void Automation::press()
{
    // Looked up again because the window may have closed between the tick and this queued call.
    QWidget *summary = summaryWindow();
    if (!summary) {
        m_errors << QStringLiteral("the summary window closed before %1 was pressed")
                        .arg(m_options.press);
        m_pressDone = true;
        return;
    }
    if (auto *button = summary->findChild<QAbstractButton *>(m_options.press)) {
        button->click();
    } else if (auto *action = summary->findChild<QAction *>(m_options.press)) {
        action->trigger();
    } else {
        m_errors << QStringLiteral("the summary window has no button named %1").arg(m_options.press);
    }
    m_pressDone = true;
}

void Automation::grab()
{
    QList<QPixmap> pictures;
    for (QWidget *w : visibleWindows())
        pictures << w->grab();
    if (pictures.isEmpty()) {
        m_errors << QStringLiteral("nothing to grab");
        return;
    }
    // Pictures stand side by side: 800x600 and 300x200 give a sheet of 1100x600, the second drawn
    // at x = 800 with grey below it.
    int width = 0;
    int height = 0;
    for (const QPixmap &p : pictures) {
        width += p.width();
        height = std::max(height, p.height());
    }
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Qt::darkGray);
    QPainter painter(&sheet);
    int x = 0;
    for (const QPixmap &p : pictures) {
        painter.drawPixmap(x, 0, p);
        x += p.width();
    }
    painter.end();
    if (!sheet.save(m_options.grabFile, "PNG"))
        m_errors << QStringLiteral("could not write %1").arg(m_options.grabFile);
    else
        std::fprintf(stderr, "erp-host: saved %s\n", qPrintable(m_options.grabFile));
}

void Automation::finish()
{
    m_finished = true;
    m_timer.stop();
    if (!m_options.press.isEmpty() && !m_pressStarted) {
        m_errors << QStringLiteral("%1 was not pressed: the summary window did not open")
                        .arg(m_options.press);
    }
    // Messages first (their loops end as they close), then the summary windows; a modal summary
    // ends its own loop when it closes.
    for (int guard = 0; guard < 20; ++guard) {
        // Asked again on each turn, as closing one message can uncover another. The 20 turns keep
        // a window that refuses to close from looping forever.
        QWidget *modal = otherModal();
        if (!modal)
            break;
        modal->close();
    }
    for (QWidget *w : visibleWindows())
        w->close();
    QCoreApplication::exit(m_errors.isEmpty() ? 0 : 1);
}

} // namespace erp::host

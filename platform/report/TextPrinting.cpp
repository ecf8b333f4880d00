/*
 * Sends a job of character pages to a printer by one of three routes and reports failures as one
 * kind of Error. A non-graphic job goes out as the bytes of escp(), piped to the lp program when a
 * queue is set and otherwise written straight to the device; a graphic one is painted through a
 * QPrinter. fail() never returns, so the code after each check can rely on its having passed.
 */
#include "report/TextPrinting.h"

#include "core/Error.h"
#include "report/CharacterPages.h"
#include "report/Document.h"

#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace erp::report {

namespace {

// How long `lp` may take to hand the job to the spooler.
constexpr int lpTimeoutMs = 60000;

[[noreturn]] void fail(const QString &printer, const QString &reason)
{
    throw Error(QStringLiteral("Não foi possível imprimir na impressora matricial \"%1\": %2")
                    .arg(printer, reason));
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The job goes to the spooler as it is: -o raw keeps CUPS from filtering the printer's commands.
// The program runs without a shell, the queue and the title as arguments of their own.
void sendToQueue(const QString &queue, const QString &title, const QByteArray &bytes)
{
    if (!isQueueName(queue))
        fail(queue, QStringLiteral("nome de fila inválido"));
    QProcess lp;
    lp.start(QStringLiteral("lp"),
             {QStringLiteral("-d"),
              queue,
              QStringLiteral("-o"),
              QStringLiteral("raw"),
              QStringLiteral("-t"),
              title});
    if (!lp.waitForStarted())
        fail(queue,
             QStringLiteral("o programa lp não pôde ser executado (%1)").arg(lp.errorString()));
    lp.write(bytes);
    // End of input tells lp that the job is complete; without it lp would go on waiting for more
    // until the timeout.
    lp.closeWriteChannel();
    if (!lp.waitForFinished(lpTimeoutMs)) {
        // The second wait lets the killed process end before the QProcess is destroyed.
        lp.kill();
        lp.waitForFinished();
        fail(queue, QStringLiteral("o programa lp não terminou"));
    }
    if (lp.exitStatus() != QProcess::NormalExit)
        fail(queue, QStringLiteral("o programa lp foi interrompido"));
    // lp's own error text is the reason given; the exit code stands in when it printed none.
    if (lp.exitCode() != 0) {
        const QString saida = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
        fail(queue,
             saida.isEmpty()
                 ? QStringLiteral("o programa lp terminou com o código %1").arg(lp.exitCode())
                 : saida);
    }
}

// The device must exist: a missing parallel port is an error, never a new file that the print
// silently lands in.
void writeToDevice(const QString &device, const QByteArray &bytes)
{
    if (device.isEmpty())
        fail(device, QStringLiteral("nenhum dispositivo configurado"));
    const QByteArray path = QFile::encodeName(device);
    // Without O_CREAT a missing path fails here with its errno. O_TRUNC empties an existing
    // regular file, so a shorter job leaves no tail of an earlier one.
    const int fd = ::open(path.constData(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        fail(device, systemError(errno));
    qsizetype done = 0;
    // write() may take only part of the job: if 4096 of 10000 bytes go, the next call starts at
    // 4096 with 5904 left. A call interrupted by a signal before it took anything is simply
    // repeated.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Saved before close(), which may change errno; a write of 0 bytes sets none, so EIO
            // stands for it.
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            fail(device, systemError(error));
        }
        done += n;
    }
    // Some write errors surface only at close, so its result counts too.
    if (::close(fd) != 0)
        fail(device, systemError(errno));
}

} // namespace

bool isQueueName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('-')))
        return false;
    // Compared with plain ASCII ranges, so an accented letter such as "ç" is refused.
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                        || u == '_' || u == '-' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}

void printText(const CharacterPages &job, QPrinter &printer, const QString &title)
{
    // Names the target in an error: the file when printing to one, the printer otherwise.
    const QString name = printer.outputFileName().isEmpty() ? printer.printerName()
                                                            : printer.outputFileName();
    printer.setDocName(title);
    try {
        job.document().print(printer);
    } catch (const Error &e) {
        fail(name, e.message());
    }
}

void printText(const CharacterPages &job, const TextPrinter &printer, const QString &title)
{
    if (!printer.graphic) {
        if (!printer.queue.isEmpty())
            sendToQueue(printer.queue, title, job.escp());
        else
            writeToDevice(printer.device, job.escp());
        return;
    }
    const QPrinterInfo info = printer.queue.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                      : QPrinterInfo::printerInfo(printer.queue);
    if (info.isNull()) {
        fail(printer.queue,
             printer.queue.isEmpty() ? QStringLiteral("não há impressora padrão")
                                     : QStringLiteral("a impressora não existe"));
    }
    QPrinter qprinter(info, QPrinter::HighResolution);
    printText(job, qprinter, title);
}

} // namespace erp::report

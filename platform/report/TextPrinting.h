#pragma once

#include <QString>

class QPrinter;

namespace erp::report {

class CharacterPages;

/// Where a job of character pages goes.
struct TextPrinter
{
    /// A CUPS queue, which gets the job raw through `lp`; empty: the device.
    QString queue;
    /// A device or an existing file the job is written to when there is no queue.
    QString device = QStringLiteral("/dev/lp0");
    /// Not a dot-matrix printer: the pages are drawn through Qt's printer on the queue, or on the
    /// system's default printer when there is none.
    bool graphic = false;
};

/// Whether name can be given to `lp` as a queue: letters, digits, "_", "-" and ".", not starting
/// with "-" (it would be read as an option).
bool isQueueName(const QString &name);

/// Prints the job, titled title, on printer, with no dialog. A print that fails throws erp::Error
/// "Não foi possível imprimir na impressora matricial "<queue or device>": <reason>"; it never
/// returns as printed.
void printText(const CharacterPages &job, const TextPrinter &printer, const QString &title);

/// Draws the job's pages on a printer already set up (a queue, or a PDF file); erp::Error as
/// above when it cannot.
void printText(const CharacterPages &job, QPrinter &printer, const QString &title);

} // namespace erp::report

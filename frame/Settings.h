#pragma once

#include "http/HttpClient.h"
#include "report/TextPrinting.h"

#include <QString>

// The installation's settings: an INI file that the installer writes and that code never carries
// (addresses, time-outs, trusted CAs, and any secret an outside service needs).
namespace erp::settings {

/// The settings file: the path in NUVRA_CONFIG, else "nuvra.ini" beside the host executable.
QString filePath();

/// The setting "section/key"; `fallback` when the file or the key is missing.
QString value(const QString &key, const QString &fallback = {});

/// A setting holding a positive whole number of milliseconds; `fallback` when missing. Anything
/// else is an erp::Error naming the file and the key.
long milliseconds(const QString &key, long fallback);

/// A setting holding a positive whole number of bytes; `fallback` when missing. Anything else is
/// an erp::Error naming the file and the key.
std::size_t bytes(const QString &key, std::size_t fallback);

/// A request carrying the installation's HTTP settings: "http/connect_timeout_ms" and
/// "http/total_timeout_ms" (30 000 when missing), "http/ca_file" (a PEM file of CAs trusted
/// besides the system's), "http/max_reply_bytes" (the largest REST reply, 16 MiB when missing)
/// and "http/plain_credentials_hosts" (hosts, comma-separated, to which credentials may go over
/// plain http: test peers only; none when missing).
erp::http::Request httpRequest();

/// The dot-matrix printer: "matricial/fila" (a CUPS queue), else "matricial/dispositivo" (a
/// device or an existing file, "/dev/lp0" when missing); "matricial/grafica" = 1 when it is no
/// dot-matrix printer. A queue name `lp` could misread or a "grafica" other than 0 or 1 is an
/// erp::Error naming the file and the key.
erp::report::TextPrinter textPrinter();

} // namespace erp::settings

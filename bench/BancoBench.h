#pragma once

// What the benchmarks share: a database of their own in the cluster the PG* variables name,
// brought to the current schema, and medians of timed runs.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

typedef struct pg_conn PGconn;

namespace erp::bench {

/// The bench database: ERP_BENCH_DB, else `padrao`.
QString nomeBanco(const QString &padrao);
/// A connection to a database of the cluster; throws std::runtime_error when it fails.
PGconn *conecta(const QString &banco);

struct Fecha
{
    void operator()(PGconn *c) const;
};
using Conexao = std::unique_ptr<PGconn, Fecha>;

/// Creates the bench database when it is missing and applies the schema files (`pastaDb`) to it.
void preparaBanco(const QString &banco, const QString &pastaDb);

/// Wall time of one run in milliseconds.
double tempo(const std::function<void()> &passo);
double mediana(std::vector<double> tempos);

} // namespace erp::bench

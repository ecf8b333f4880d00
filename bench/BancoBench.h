#pragma once

// What the benchmarks share: a database of their own in the cluster the PG* variables name,
// brought to the current schema, and medians of timed runs.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

typedef struct pg_conn PGconn;

namespace erp::db {
class Database;
} // namespace erp::db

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

/// Generates the demo data with about `itens` item rows (seed 42) as the database owner, prints
/// what was made, refreshes the planner's statistics and goes on as GERENTE, the manager, who sees
/// every region and order.
void geraDemo(erp::db::Database &db, int itens);

/// Wall time of one run in milliseconds.
double tempo(const std::function<void()> &passo);
double mediana(std::vector<double> tempos);

/// A bench's whole run: an offscreen application unless QT_QPA_PLATFORM names one, the item-row
/// sizes of the command line (100000 and 1000000 when none), the bench database (nuvra_bench
/// unless ERP_BENCH_DB says otherwise) brought to the current schema and adopted by the module's
/// data module; then `mede` with both. A failure is printed after `nome`. Returns the exit code.
int executa(int argc,
            char **argv,
            const char *nome,
            const std::function<void(erp::db::Database &db, const std::vector<int> &tamanhos)> &mede);

} // namespace erp::bench

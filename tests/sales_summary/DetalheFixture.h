#pragma once

#include "CenarioVendas.h"
#include "frame/FrameTest.h"

#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace erp::test {

/// One row of a result, by upper-case column name.
using Registro = std::map<QString, Value>;

/// The data module on the test's connection (rolled back after each test) with a sales scenario
/// of its own; the summary filters as named parameters with the values of "everything in March
/// 2031 for the scenario's company".
class DetalheTest : public FrameDbTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// The summary's parameters with their default values (OPERACAO "V", everything else 0 or
    /// empty, the period of March 2031).
    static std::map<QString, Value> parametrosPadrao();

    /// Opens a statement as the scenario's user with the parameters it has (taken from
    /// `parametros`) and the category predicate spliced when given; every row in order.
    std::vector<Registro> roda(const QStringList &texto,
                               const std::map<QString, Value> &parametros,
                               const QString &filtroCategoria = {});

    static double num(const Registro &r, const char *campo);
    /// The row whose `campo` equals `valor`; fails the test when there is none.
    static Registro onde(const std::vector<Registro> &linhas, const char *campo, qint64 valor);

    std::unique_ptr<CenarioVendas> c;
};

} // namespace erp::test

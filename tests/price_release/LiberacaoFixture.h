#pragma once

#include "../sales_summary/CenarioVendas.h"
#include "frame/FrameTest.h"

#include "core/Value.h"
#include "price_release/U_LiberacaoPreco.h"
#include "price_release/U_LiberacaoPrecoDetalhe.h"

#include <functional>
#include <memory>

namespace erp::test {

/// A company of the test's own with a customer and an agent, a product priced 10.00 on a table
/// by condition ('CA') that the customer's situation may use with the default condition, and the
/// release list created as the scenario's user; all inside the test's transaction.
class LiberacaoTest : public FrameDbTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// A price table of the company (or `empresa`) pricing the product; returns its key and puts
    /// its number in `numero`.
    qint64 tabela(
        const QString &tipoPreco, int variacao, double preco, qint64 *numero, qint64 empresa = 0);
    /// An approval band of the scenario's user.
    void faixa(double minimo, double maximo, const QString &tipo = QStringLiteral("P"));
    /// The user's right to release outside the bands.
    void permiteForaFaixa(int permite);
    /// The list as the scenario's user, on the company.
    TF_LiberacaoPreco &lista();

    /// Fills a new release as a user types it: agent, customer, table, condition, product and a
    /// released price of 9.00, each with its field's exit.
    void preencheNova(TF_LiberacaoPrecoDetalhe &d, qint64 numero = 0);
    /// Runs SQL as the administrator while the session works as the scenario's user.
    Value comoAdmin(const QString &texto, const std::vector<Value> &params = {});
    /// Opens the detail window on a new release, lets `preenche` fill it (after preencheNova when
    /// `padrao`) and saves; the window is closed without saving what a refusal left. Returns the
    /// text of the first refusal, empty when it saved.
    QString salvaNova(const std::function<void(TF_LiberacaoPrecoDetalhe &)> &preenche,
                      bool padrao = true);
    /// The same on the list's current release.
    QString salvaAlterada(const std::function<void(TF_LiberacaoPrecoDetalhe &)> &preenche);
    /// Writes a field of the release being edited as the window's edit does.
    static void campo(TF_LiberacaoPrecoDetalhe &d, const QString &nome, const Value &v);
    /// Runs one case of a table and undoes what it wrote, the list with it.
    void emCaso(const std::function<void()> &caso);
    /// Releases stored for the company.
    qint64 liberacoes();
    /// A release written straight into the table; returns its key.
    qint64 liberacaoGravada(double anterior,
                            double liberado,
                            const QDate &dia,
                            const Value &item = {});

    std::unique_ptr<CenarioVendas> c;
    qint64 entidadeCliente = 0;
    qint64 entidadeAgente = 0;
    qint64 produto = 0;
    qint64 codigoProduto = 0;
    qint64 tabelaPadrao = 0;
    qint64 numeroTabela = 0;
    qint64 situacao = 0;
    QString codigoCondicao;
    std::unique_ptr<TF_LiberacaoPreco> m_lista;
};

} // namespace erp::test

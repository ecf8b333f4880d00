// What a user sees of the price-release windows: each shown at its own size over the fixture's
// company, with whole texts, no controls over each other and no literal mnemonics. A window of
// the price release added here gets its row in the table.
#include "LiberacaoFixture.h"

#include "forms/BaseForms.h"
#include "price_release/U_LiberacaoPreco.h"
#include "price_release/U_LiberacaoPrecoDetalhe.h"
#include "price_release/U_LiberacaoPrecoProduto.h"
#include "price_release/U_LiberacaoPrecoProdutoPadrao.h"
#include "price_release/U_Solicita_Alteracao_Limite_Credito.h"
#include "price_release/U_Solicita_Alteracao_Limite_Credito_Detalhe.h"
#include "support/LayoutCheck.h"
#include "ui/Form.h"
#include "ui/Handlers.h"

#include <QLineEdit>

#include <functional>
#include <memory>

namespace erp::test {
namespace {

class JanelasLegiveisTest : public LiberacaoTest
{};

TEST_F(JanelasLegiveisTest, CadaJanelaDaLiberacao)
{
    using Verifica = std::function<void(QWidget *)>;
    struct Linha
    {
        const char *nome;
        std::function<void(const Verifica &)> abre;
        QStringList podeCortar = {}; ///< what may show a cut text (see layoutProblems)
    };
    std::unique_ptr<TF_LiberacaoPrecoProdutoPadrao> padrao;
    std::unique_ptr<TF_LiberacaoPrecoProduto> planilha;
    std::unique_ptr<TF_Solicita_Alteracao_Limite_Credito> solicitacoes;
    const Linha linhas[] = {
        {"liberacao-lista", [&](const Verifica &v) { v(&lista()); }},
        {"liberacao-detalhe",
         [&](const Verifica &v) {
             m_dialogs.onModal(QStringLiteral("F_LiberacaoPrecoDetalhe"), [v](QWidget *w) {
                 v(w);
                 return ui::Result::Cancel;
             });
             ui::guard([&] { lista().B_Novo->Click(); });
         }},
        {"liberacao-produtos-padrao",
         [&](const Verifica &v) {
             padrao.reset(ui::create<TF_LiberacaoPrecoProdutoPadrao>(nullptr));
             v(padrao.get());
         }},
        {"liberacao-planilha",
         [&](const Verifica &v) {
             planilha.reset(ui::create<TF_LiberacaoPrecoProduto>(nullptr));
             v(planilha.get());
         }},
        {"solicitacoes-credito",
         [&](const Verifica &v) {
             solicitacoes.reset(ui::create<TF_Solicita_Alteracao_Limite_Credito>(nullptr));
             solicitacoes->AbreSolicitacoes();
             v(solicitacoes.get());
         }},
        {"solicitacao-credito-detalhe",
         [&](const Verifica &v) {
             // a list of its own, open, as the editor works on its rows
             solicitacoes.reset(ui::create<TF_Solicita_Alteracao_Limite_Credito>(nullptr));
             solicitacoes->AbreSolicitacoes();
             // A new request of the fixture's customer, so the credit situation shows figures.
             m_dialogs
                 .onModal(QStringLiteral("F_Solicita_Alteracao_Limite_Credito_Detalhe"),
                          [&, v](QWidget *w) {
                              auto *d = static_cast<TF_Solicita_Alteracao_Limite_Credito_Detalhe *>(
                                  w);
                              d->DBE_Codigo->setText(QString::number(c->clientePadrao));
                              emit d->DBE_Codigo->textEdited(d->DBE_Codigo->text());
                              d->runExit(d->DBE_Codigo);
                              v(w);
                              return ui::Result::Cancel;
                          });
             ui::guard([&] { solicitacoes->B_NovoClick(); });
         }},
    };
    for (const Linha &l : linhas) {
        SCOPED_TRACE(l.nome);
        bool viu = false;
        l.abre([&](QWidget *w) {
            viu = true;
            checkWindow(w, QString::fromLatin1(l.nome), l.podeCortar);
            w->hide();
        });
        EXPECT_TRUE(viu);
    }
}

} // namespace
} // namespace erp::test

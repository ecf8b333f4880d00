// What a user sees of the load windows: each shown at its own size over a small list of
// candidate orders, with whole texts, no controls over each other and no literal mnemonics. A
// load window added here gets its row in the table.
#include "RomaneioFixture.h"

#include "loads/U_DigitacaoPedidoSelecionaRomaneio.h"
#include "support/LayoutCheck.h"
#include "ui/Form.h"

#include <functional>
#include <memory>

namespace erp::test {
namespace {

class JanelasLegiveisTest : public RomaneioTest
{};

TEST_F(JanelasLegiveisTest, CadaJanelaDeCarga)
{
    for (int i = 0; i < 3; ++i)
        candidato();
    struct Linha
    {
        const char *nome;
        std::function<QWidget *()> abre;
        QStringList podeCortar = {}; ///< what may show a cut text (see layoutProblems)
    };
    std::unique_ptr<TF_DigitacaoPedidoSelecionaRomaneio> seletor;
    const Linha linhas[] = {
        {"romaneio-adiciona",
         [&]() -> QWidget * { return &janela(JanelaRomaneio::Adiciona); },
         {QStringLiteral("DBGrid1.FANTASIA"), QStringLiteral("DBGrid1.LOCAL_ENTREGA")}},
        {"romaneio-carregamento",
         [&]() -> QWidget * { return &janela(JanelaRomaneio::Carregamento); },
         {QStringLiteral("DBGrid1.FANTASIA"), QStringLiteral("DBGrid1.LOCAL_ENTREGA")}},
        {"romaneio-seletor",
         [&]() -> QWidget * {
             seletor.reset(ui::create<TF_DigitacaoPedidoSelecionaRomaneio>(nullptr));
             return seletor.get();
         }},
    };
    for (const Linha &l : linhas) {
        SCOPED_TRACE(l.nome);
        QWidget *w = l.abre();
        ASSERT_NE(w, nullptr);
        checkWindow(w, QString::fromLatin1(l.nome), l.podeCortar);
        w->hide();
    }
}

} // namespace
} // namespace erp::test

// What a user sees of the load windows: each shown at its own size over a small list of
// candidate orders, with whole texts, no controls over each other and no literal mnemonics. A
// load window added here gets its row in the table.
#include "RomaneioFixture.h"

#include "loads/U_DigitacaoPedidoSelecionaRomaneio.h"
#include "support/LayoutCheck.h"
#include "ui/Form.h"
#include "ui/Grid.h"

#include <QGroupBox>
#include <QHeaderView>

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

// Both lists of a load window show their rows whole up to the customer's name, at the size the
// window opens at and on larger screens; on a wide screen the load stands beside the candidates.
TEST_F(JanelasLegiveisTest, ListasMostramOCliente)
{
    candidato();
    struct Caso
    {
        const char *nome;
        JanelaRomaneio tipo;
        QSize tamanho; ///< empty: as the window opens
        bool exigeLadoALado;
    };
    const auto adiciona = JanelaRomaneio::Adiciona;
    const auto carregamento = JanelaRomaneio::Carregamento;
    const Caso casos[] = {
        {"first window, as it opens", adiciona, {}, false},
        {"first window, laptop", adiciona, {1366, 768}, false},
        {"first window, wide", adiciona, {1920, 1080}, true},
        {"loading window, as it opens", carregamento, {}, false},
        {"loading window, laptop", carregamento, {1366, 768}, false},
        {"loading window, wide", carregamento, {1920, 1080}, true},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        TCF_AdicionaPedidoRomaneio &j = janela(k.tipo);
        j.show();
        if (!k.tamanho.isEmpty()) {
            j.setWindowState(Qt::WindowNoState);
            j.resize(k.tamanho);
        }
        ASSERT_TRUE(layoutSettles(&j));
        for (ui::Grid *g : {j.DBGrid1, j.DBGrid2}) {
            const int cliente = g->column(5)->index();
            const QHeaderView *h = g->horizontalHeader();
            EXPECT_LE(h->sectionViewportPosition(cliente) + h->sectionSize(cliente),
                      g->viewport()->width())
                << g->objectName().toStdString() << " at " << j.width() << " px";
        }
        if (k.exigeLadoALado) {
            EXPECT_GT(j.GroupBox_Romaneio->x(), j.GroupBox_Pedidos->geometry().right());
        }
        j.hide();
    }
}

} // namespace
} // namespace erp::test

// What a user sees of the load windows: each one shown at its own size over a small load, with
// whole texts, no controls over each other and no literal mnemonics.
#include "RomaneioFixture.h"

#include "loads/U_DigitacaoPedidoSelecionaRomaneio.h"
#include "support/LayoutCheck.h"

#include <memory>

namespace erp::test {
namespace {

TEST_F(RomaneioTest, JanelasDeRomaneioLegiveis)
{
    for (int i = 0; i < 3; ++i)
        candidato();
    const qint64 carga = romaneio();
    carrega(candidato(), carga, 1);
    const struct
    {
        const char *nome;
        JanelaRomaneio janela;
    } linhas[] = {{"adiciona-pedido-romaneio", JanelaRomaneio::Adiciona},
                  {"adiciona-pedido-romaneio-carregamento", JanelaRomaneio::Carregamento}};
    for (const auto &l : linhas) {
        SCOPED_TRACE(l.nome);
        TCF_AdicionaPedidoRomaneio &j = janela(l.janela, QStringLiteral("R"));
        j.sequencial_romaneio = QString::number(carga);
        j.AbreRomaneio();
        j.AtualizaPeso();
        // Long names and addresses may be cut in their cells.
        checkWindow(&j,
                    QString::fromLatin1(l.nome),
                    {QStringLiteral("DBGrid1.*"), QStringLiteral("DBGrid2.*")});
    }
    std::unique_ptr<TF_DigitacaoPedidoSelecionaRomaneio> seletor(
        ui::create<TF_DigitacaoPedidoSelecionaRomaneio>(aberta.get()));
    checkWindow(seletor.get(), QStringLiteral("seleciona-romaneio"));
}

} // namespace
} // namespace erp::test

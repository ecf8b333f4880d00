/*
 * Lets the user tick which stores of the customer's chain share the order, and turns the changed
 * ticks into writes on the order's distribution. FormShow loads the stores for the order in the
 * order window's header and seeds qtdeAdicionada, which the tick handler keeps in step with the
 * grid and uses to enforce the limit. Ticks stay in the cached rows until B_AdicionarClick
 * compares SELECIONADO with OLD_SELECAO row by row and writes the differences inside
 * EscreveNoPedido. The order window must stay open throughout, because its header supplies the
 * order and the company.
 */
#include "orders/U_DigitacaoPedidoDetalhesRedeLojas.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/PedidoRedeSql.h"
#include "orders/TravaPedido.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"
#include "ui/Scale.h"

#include <QFrame>
#include <QSet>
#include <QVBoxLayout>

using erp::Value;
using erp::db::DataSetState;
using erp::db::Query;
using erp::ui::Icon;
using erp::ui::Result;

TF_DigitacaoPedidoDetalhesRedeLojas *F_DigitacaoPedidoDetalhesRedeLojas = nullptr;

namespace {

// Caps the ticks and is also the highest column number searched for a free place, so both uses
// change together. The refusal message spells out 50 in its text and has to follow.
const int LimiteLojas = 50;

} // namespace

TF_DigitacaoPedidoDetalhesRedeLojas::TF_DigitacaoPedidoDetalhesRedeLojas(QObject *owner)
    : TF_Single_Form5(owner)
{
    setName(QStringLiteral("F_DigitacaoPedidoDetalhesRedeLojas"));
    setCaption(QStringLiteral("Redes Lojas"));
    ToolButton1 = erp::forms::CriaDivisor(ToolBar1, QStringLiteral("ToolButton1"));
    B_Adicionar = new erp::forms::SpeedButton(ToolBar1,
                                              QStringLiteral("B_Adicionar"),
                                              QStringLiteral("&Confirmar"),
                                              QStringLiteral("Adicionar Lojas Selecionadas"));

    Q_RedesLojas = new Query(&DataBase(), this);
    Q_RedesLojas->setObjectName(QStringLiteral("Q_RedesLojas"));
    Q_RedesLojas->setSql(TextoRedesLojas());
    // Posting a tick only changes the cached row, which is why the grid may post at once and why
    // leaving without confirming writes nothing.
    Q_RedesLojas->setCachedUpdates(true);
    Q_LocalizaColuna = new Query(&DataBase(), this);
    Q_LocalizaColuna->setObjectName(QStringLiteral("Q_LocalizaColuna"));
    Q_LocalizaColuna->setSql(TextoLocalizaColunaLoja());

    cxGridRedesLojas = new erp::ui::Grid(this, erp::ui::Grid::Kind::TableView);
    cxGridRedesLojas->setObjectName(QStringLiteral("cxGridRedesLojas"));
    Cliente->addWidget(cxGridRedesLojas);
    cxGridRedesLojas->setDataSet(Q_RedesLojas);
    cxGridRedesLojas->setImmediatePost(true);
    erp::ui::GridColumn *selecionado
        = cxGridRedesLojas->addColumn(QStringLiteral("SELECIONADO"),
                                      QString(),
                                      30,
                                      QStringLiteral("cxGridRedesLojasDBTVSELECIONADO"));
    selecionado->setCheckBox(Value(1), Value(0));
    selecionado->setEditing(erp::ui::ColumnEditing::Editable);
    for (const auto &[campo, titulo, largura] : {std::tuple{"CODIGO_CLIENTE", "Código", 70},
                                                 {"CGC", "CNPJ", 110},
                                                 {"NOME_FANTAZIA", "Fantasia", 160},
                                                 {"RAZAO_SOCIAL", "Razão Social", 240},
                                                 {"DESCRICAO_SIT_CLIENTE", "Situação", 90},
                                                 {"OLD_SELECAO", "", 0},
                                                 {"COLUNA", "", 0},
                                                 {"SITUACAO_CLIENTE", "", 0}}) {
        const QString nome = QString::fromUtf8(campo);
        erp::ui::GridColumn *coluna = cxGridRedesLojas->addColumn(nome,
                                                                  QString::fromUtf8(titulo),
                                                                  largura,
                                                                  QStringLiteral(
                                                                      "cxGridRedesLojasDBTV")
                                                                      + nome);
        coluna->setEditing(erp::ui::ColumnEditing::ReadOnly);
        if (largura == 0)
            coluna->setVisible(false);
    }

    // wide enough for its columns, so the stores are read without scrolling sideways
    resize(erp::ui::scaledWidth(730, this), erp::ui::scaledHeight(400, this));

    onShow = [this] { FormShow(); };
    B_Adicionar->OnClick = [this] { B_AdicionarClick(); };
    cxGridRedesLojas->onEditValueChanged = [this](erp::ui::GridColumn *column) {
        if (column->fieldName().compare(QStringLiteral("SELECIONADO"), Qt::CaseInsensitive) == 0)
            cxGridRedesLojasDBTVSELECIONADOPropertiesChange();
    };
    cxGridRedesLojas->onCustomDrawCell =
        [this](int record, erp::ui::GridColumn *column, erp::ui::CellStyle &style) {
            cxGridRedesLojasDBTVCustomDrawCell(record, column, style);
        };
}

void TF_DigitacaoPedidoDetalhesRedeLojas::FormShow()
{
    TF_Single_Form5::FormShow();
    // Each call moves its control to the end, so the order of these three calls gives the order on
    // the bar: divider, confirm, exit.
    erp::forms::MoveParaFimDaBarra(ToolButton1);
    erp::forms::MoveParaFimDaBarra(B_Adicionar);
    erp::forms::MoveParaFimDaBarra(B_Sair);
    if (!F_DigitacaoPedidoDetalhe)
        throw erp::Error(QStringLiteral("A janela do pedido não está aberta."));
    Q_RedesLojas->close();
    Q_RedesLojas->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"),
                           F_DigitacaoPedidoDetalhe->Cabecalho()
                               .fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO"))
                               .value());
    Q_RedesLojas->open();
    // QTDE_ADICIONADA is read from the row the query stands on after opening; from here on the
    // tick handler alone adjusts the count.
    qtdeAdicionada = static_cast<int>(
        Q_RedesLojas->fieldByName(QStringLiteral("QTDE_ADICIONADA")).asInteger());
}

// Runs after the tick has changed, so the field already holds the new value while qtdeAdicionada
// still holds the count before it. Unticking lowers the count. Ticking is counted only if the
// store is not blocked and there is room: with 49 counted the next tick makes 50 and passes, with
// 50 counted it would make 51 and is refused.
void TF_DigitacaoPedidoDetalhesRedeLojas::cxGridRedesLojasDBTVSELECIONADOPropertiesChange()
{
    Query &q = *Q_RedesLojas;
    erp::db::Field &selecionado = q.fieldByName(QStringLiteral("SELECIONADO"));
    if (selecionado.asInteger() == 0) {
        --qtdeAdicionada;
        return;
    }
    QString recusa;
    if (q.fieldByName(QStringLiteral("SITUACAO_CLIENTE")).asString() == QStringLiteral("B"))
        recusa = QStringLiteral("ATENÇÃO! O Cliente está Bloqueado. Por favor verifique.");
    else if (qtdeAdicionada + 1 > LimiteLojas)
        recusa = QStringLiteral("ATENÇÃO! É permitido selecionar apenas 50 Lojas para a "
                                "distribuição. Por favor verifique.");
    if (recusa.isEmpty()) {
        ++qtdeAdicionada;
        return;
    }
    erp::ui::messageDlg(recusa, Icon::Error, {Result::Ok});
    // A refused tick was never counted, so the field goes back to 0 without touching
    // qtdeAdicionada. The post puts that 0 into the cached row before Abort ends the action.
    selecionado.setValue(Value(0));
    q.post();
    throw erp::Abort();
}

// Reads the status by record number, because the row being painted need not be the current one.
// Blocked stores (B) are red, but the selection colours are applied last and win, so a selected
// blocked store shows white on dark blue.
void TF_DigitacaoPedidoDetalhesRedeLojas::cxGridRedesLojasDBTVCustomDrawCell(
    int record, erp::ui::GridColumn *, erp::ui::CellStyle &style)
{
    Query &q = *Q_RedesLojas;
    const Value situacao = q.valueAt(record,
                                     q.fieldByName(QStringLiteral("SITUACAO_CLIENTE")).index());
    style.text = situacao.toString() == QStringLiteral("B") ? QColor(Qt::red) : QColor(Qt::black);
    if (style.selected) {
        style.text = QColor(Qt::white);
        style.background = QColor(0x0A, 0x24, 0x6A);
    }
}

// An exception from the save skips the exit, so the window stays open with its ticks.
void TF_DigitacaoPedidoDetalhesRedeLojas::B_AdicionarClick()
{
    GravaLojasSelecionadas();
    B_SairClick();
}

// Applies only the differences: a row with OLD_SELECAO 1 and SELECIONADO 0 is taken out, one with
// 0 and 1 is placed, and equal values need no write.
void TF_DigitacaoPedidoDetalhesRedeLojas::GravaLojasSelecionadas()
{
    Query &lojas = *Q_RedesLojas;
    // A tick still in edit is posted first, so that the loop below works on the last choice too.
    if (lojas.state() == DataSetState::Edit || lojas.state() == DataSetState::Insert)
        lojas.post();
    Query &cabecalho = F_DigitacaoPedidoDetalhe->Cabecalho();
    const Value pedido = cabecalho.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value();
    ExigenciasPedido exigencias;
    exigencias.empresa = cabecalho.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value();
    erp::db::Database &banco = DataBase();
    // One confirmation takes effect whole: a failure half-way would leave stores removed whose
    // successors were never placed. Under the order's lock, the columns read are the ones
    // stored, so two users placing stores at once never pick the same free column.
    EscreveNoPedido(pedido, exigencias, [&] {
        // With no store ticked the whole distribution goes, so the rows need not be compared. The
        // return leaves only the lambda; control goes back to EscreveNoPedido.
        if (qtdeAdicionada <= 0) {
            banco.exec(SqlExcluiDistribuicaoRede(), {pedido});
            return;
        }
        banco.exec(SqlCompletaLinhasRede(), {pedido});
        const int selecao = lojas.fieldByName(QStringLiteral("SELECIONADO")).index();
        const int antes = lojas.fieldByName(QStringLiteral("OLD_SELECAO")).index();
        const int codigo = lojas.fieldByName(QStringLiteral("CODIGO_CLIENTE")).index();
        for (int r = 0; r < lojas.recordCount(); ++r) {
            const qint64 agora = lojas.valueAt(r, selecao).toInt();
            const qint64 antigo = lojas.valueAt(r, antes).toInt();
            const Value loja = lojas.valueAt(r, codigo);
            if (antigo == 1 && agora == 0) {
                // The column is looked up again under the lock instead of being taken from the
                // grid's COLUNA, which dates from when the window was shown. An empty result means
                // the store no longer has a column, so there is nothing to take out.
                Q_LocalizaColuna->close();
                Q_LocalizaColuna->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
                Q_LocalizaColuna->setParam(QStringLiteral("CODIGO_CLIENTE"), loja);
                Q_LocalizaColuna->open();
                if (!Q_LocalizaColuna->isEmpty())
                    banco.exec(SqlRetiraLojaRede(static_cast<int>(
                                   Q_LocalizaColuna->fieldByName(QStringLiteral("COLUNA"))
                                       .asInteger())),
                               {pedido});
                Q_LocalizaColuna->close();
            } else if (antigo == 0 && agora == 1) {
                // A new store takes the first column no store of the order holds; only when all
                // are taken does it replace the store of the last one.
                auto ocupadas = std::make_unique<Query>(&banco);
                // Read anew for each store to be placed, because earlier rows of this loop may
                // have taken or freed columns.
                ocupadas->setSql(TextoLocalizaColuna());
                ocupadas->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
                ocupadas->open();
                QSet<qint64> tomadas;
                bool colocada = false; // another user placed the same store meanwhile
                for (ocupadas->first(); !ocupadas->eof(); ocupadas->next()) {
                    tomadas.insert(ocupadas->fieldByName(QStringLiteral("COLUNA")).asInteger());
                    const Value outra = ocupadas->fieldByName(QStringLiteral("CODIGO_CLIENTE"))
                                            .value();
                    colocada = colocada || (!outra.isNull() && outra.toDouble() == loja.toDouble());
                }
                if (colocada)
                    continue;
                // The lowest free number wins: with 1, 2 and 4 taken the store goes to 3. If 1 to
                // 50 are all taken, the starting value of 50 stands.
                int livre = LimiteLojas;
                for (int n = 1; n <= LimiteLojas; ++n)
                    if (!tomadas.contains(n)) {
                        livre = n;
                        break;
                    }
                banco.exec(SqlColocaLojaRede(livre), {pedido, loja});
            }
        }
    });
}

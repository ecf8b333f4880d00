// The order window's store-chain distribution: the switch, the grid of items against the chosen
// stores with its quantity checks, and the store picker's hand-off.
#include "orders/U_DigitacaoPedidoDetalhe.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/Database.h"
#include "db/Query.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/PedidoRedeSql.h"
#include "orders/TravaPedido.h"
#include "orders/U_DigitacaoPedidoDetalhesRedeLojas.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QCheckBox>
#include <QPushButton>

#include <memory>

using erp::Value;
using erp::db::Query;
using erp::ui::GridColumn;
using erp::ui::Icon;
using erp::ui::Result;

namespace {

// The distribution row carries numbered fields for 50 stores (QUANTIDADE_n, CODIGO_CLIENTE_n,
// NOME_FANTASIA_n), and the loops below read them from 1 up to this limit. Raising it needs a
// query that answers the extra fields.
const int LojasRede = 50;
// The band numbers follow the order of the two addBand calls in ligaDistribuicaoRede; swapping
// those calls would put the columns in the wrong band.
const int BandaFixa = 0;
const int BandaDistribuicao = 1;

// Shared by the cell check and the check before posting, so both refuse with the same words.
const QString AcimaDoPedido = QStringLiteral(
    "Operação não permitida! A quantidade total distribuída não pode ultrapassar a quantidade do "
    "pedido. Por favor verifique.");

QString campoQuantidade(int n)
{
    return QStringLiteral("QUANTIDADE_%1").arg(n);
}

/// The store column (1 to 50) a grid column shows; 0 for the others.
int colunaLoja(const GridColumn *column)
{
    const QString prefixo = QStringLiteral("QUANTIDADE_");
    const QString campo = column ? column->fieldName().toUpper() : QString();
    if (!campo.startsWith(prefixo))
        return 0;
    // The prefix alone does not prove a store column: QUANTIDADE_ITEM starts with it too, and is
    // turned down here because "ITEM" is no number. QUANTIDADE_7 gives 7; QUANTIDADE_51 is outside
    // the range and gives 0.
    bool ok = false;
    const int n = campo.mid(prefixo.size()).toInt(&ok);
    return ok && n >= 1 && n <= LojasRede ? n : 0;
}

/// A typed value as a number: empty or null counts 0.
double numeroDigitado(const Value &v)
{
    if (v.isNull())
        return 0;
    // Typed text is trimmed and parsed, and blanks count 0. Text that is no number throws, so a
    // mistyped quantity is never summed as zero.
    if (v.type() == Value::Type::Text) {
        const QString texto = v.toString().trimmed();
        if (texto.isEmpty())
            return 0;
        double numero = 0;
        if (!erp::parseFloat(texto, numero))
            throw erp::Error(QStringLiteral("'%1' não é um valor numérico válido").arg(texto));
        return numero;
    }
    return v.toDouble();
}

} // namespace

void TF_DigitacaoPedidoDetalhe::ligaDistribuicaoRede()
{
    erp::ui::Grid &g = *cxGridDistribuicaoRede;
    g.setImmediatePost(true);
    g.addBand(QString());
    g.addBand(QStringLiteral("Distribuição"));
    for (const auto &[campo, titulo, largura] :
         {std::tuple{"CODIGO_PRODUTO", "Produto", 60},
          {"DESCRICAO", "Descrição", 200},
          {"QUANTIDADE_ITEM", "Qtde", 60},
          {"PESO_ITEM", "Peso", 70},
          {"TIPO_UNIDADE_MEDIDA", "Und.", 40},
          {"TOTAL_DISTRIBUIDO", "Total   Distribuido", 100}}) {
        const QString nome = QString::fromUtf8(campo);
        GridColumn *c = g.addColumn(nome,
                                    QString::fromUtf8(titulo),
                                    largura,
                                    QStringLiteral("cxGridDistribuicaoRedeDBBTV") + nome);
        c->setBand(BandaFixa);
        // These columns describe the item. The total among them is computed in
        // Q_ItemDistribuicaoRedeBeforePost, so none is typed here.
        c->setEditing(erp::ui::ColumnEditing::ReadOnly);
    }
    // All the store columns are created once and start hidden without a caption;
    // MontaGradeDistribuicaoRede names and shows the ones in use.
    for (int n = 1; n <= LojasRede; ++n) {
        GridColumn *c = g.addColumn(campoQuantidade(n),
                                    QString(),
                                    100,
                                    QStringLiteral("cxGridDistribuicaoRedeDBBTV")
                                        + campoQuantidade(n));
        c->setBand(BandaDistribuicao);
        c->setAlignment(Qt::AlignCenter);
        c->setHeaderAlignment(Qt::AlignCenter);
        c->setDisplayFormat(QStringLiteral("###,###0.000"));
        c->setVisible(false);
    }
    g.setBandWidth(BandaFixa, 531);
    g.setBandVisible(BandaDistribuicao, false);
    // The grid has one validation hook for all its columns, so colunaLoja picks out the store
    // quantities and the others pass unchecked.
    g.onValidate = [this](GridColumn *column, Value &valor, QString &texto, bool &erro) {
        if (const int n = colunaLoja(column))
            cxGridDistribuicaoRedeDBBTVQUANTIDADEPropertiesValidate(n, valor, texto, erro);
    };
    setExitHandler(cxGridDistribuicaoRede, [this] { cxGridDistribuicaoRedeExit(); });

    // Posting a row runs in two steps: the total is checked and filled in before the post, and the
    // row is written to the database after it.
    Q_ItemDistribuicaoRede->beforePost = [this](Query &) { Q_ItemDistribuicaoRedeBeforePost(); };
    Q_ItemDistribuicaoRede->afterPost = [this](Query &) { Q_ItemDistribuicaoRedeAfterPost(); };
    Q_ItemDistribuicaoRede->afterOpen = [this](Query &) { Q_ItemDistribuicaoRedeAfterOpen(); };
    erp::ui::bind(ckbDistribuicaoRede, &QCheckBox::clicked, this, [this] {
        ckbDistribuicaoRedeClick();
    });
    erp::ui::bind(btnDestinos, &QPushButton::clicked, this, [this] { btnDestinosClick(); });
}

void TF_DigitacaoPedidoDetalhe::ckbDistribuicaoRedeClick()
{
    // A disabled box changes nothing, even if this method is called directly.
    if (!ckbDistribuicaoRede->isEnabled())
        return;
    Query &c = Cabecalho();
    const bool ligada = ckbDistribuicaoRede->isChecked();
    // The flag is written only while the order is being edited; otherwise the click just shows or
    // hides the tab.
    if (emEdicao(c))
        c.fieldByName(QStringLiteral("DISTRIBUICAO_REDE")).setValue(Value(ligada ? 1 : 0));
    if (ligada) {
        mostraAba(tabDistribuicaoRede, true);
        // The query is closed before its parameter changes, so that it reopens on the rows of the
        // current order.
        Q_ItemDistribuicaoRede->close();
        Q_ItemDistribuicaoRede->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"),
                                         c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value());
        Q_ItemDistribuicaoRede->open();
    } else {
        Q_ItemDistribuicaoRede->close();
        mostraAba(tabDistribuicaoRede, false);
    }
}

void TF_DigitacaoPedidoDetalhe::CompletaLinhasDistribuicaoRede()
{
    Query &c = Cabecalho();
    const Value pedido = c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value();
    const bool cancelado = c.fieldByName(QStringLiteral("SITUACAO")).asString()
                           == QStringLiteral("C");
    erp::db::Database &banco = DataBase();
    // The missing rows are completed first, since the store statements further down work on the
    // order's distribution rows. A cancelled order, or one with no store chosen yet, goes no
    // further than the lookup.
    banco.exec(SqlCompletaLinhasRede(), {pedido});
    auto Q_LocalizaColuna = std::make_unique<Query>(&banco);
    Q_LocalizaColuna->setSql(TextoLocalizaColuna());
    Q_LocalizaColuna->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido);
    Q_LocalizaColuna->open();
    if (cancelado || Q_LocalizaColuna->isEmpty())
        return;
    // Every row takes the stores already chosen, all of them or none.
    ExigenciasPedido exigencias;
    exigencias.empresa = c.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value();
    EscreveNoPedido(pedido, exigencias, [&] {
        // The column number is part of each statement's text, so there is one statement per chosen
        // store; the order and the customer are bound in that sequence.
        for (Q_LocalizaColuna->first(); !Q_LocalizaColuna->eof(); Q_LocalizaColuna->next())
            banco.exec(SqlColocaLojaRede(static_cast<int>(
                           Q_LocalizaColuna->fieldByName(QStringLiteral("COLUNA")).asInteger())),
                       {pedido,
                        Q_LocalizaColuna->fieldByName(QStringLiteral("CODIGO_CLIENTE")).value()});
    });
}

void TF_DigitacaoPedidoDetalhe::MontaGradeDistribuicaoRede()
{
    // This has to come before the query is reopened, or the rows and stores just completed would
    // be absent from the grid.
    CompletaLinhasDistribuicaoRede();
    Query &q = *Q_ItemDistribuicaoRede;
    q.close();
    q.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"),
               Cabecalho().fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value());
    q.open();
    erp::ui::Grid &g = *cxGridDistribuicaoRede;
    // Everything is hidden before the stores in use are shown again, so a store taken out since
    // the last build does not keep its column.
    for (int n = 1; n <= LojasRede; ++n)
        g.columnByField(campoQuantidade(n))->setVisible(false);
    g.setBandWidth(BandaFixa, 531);
    g.setBandVisible(BandaDistribuicao, false);
    int mostradas = 0;
    if (q.isActive() && !q.isEmpty()) {
        // Only the first row is consulted for the stores. That relies on each row of the order
        // carrying the same store in the same column, which CompletaLinhasDistribuicaoRede
        // provides for.
        q.first();
        for (int n = 1; n <= LojasRede; ++n) {
            const Value loja = q.fieldByName(QStringLiteral("CODIGO_CLIENTE_%1").arg(n)).value();
            if (loja.isNull())
                continue;
            GridColumn *col = g.columnByField(campoQuantidade(n));
            // The caption is the store's code, a line break and the first 11 characters of its
            // name: store 120, "SUPERMERCADO CENTRAL", shows 120 over "SUPERMERCAD".
            col->setCaption(
                QString::number(loja.toInt()) + QChar(13)
                + q.fieldByName(QStringLiteral("NOME_FANTASIA_%1").arg(n)).asString().left(11));
            col->setVisible(true);
            ++mostradas;
        }
    }
    if (mostradas > 0) {
        g.setBandVisible(BandaDistribuicao, true);
        // The band grows by 80 for each store shown, so three stores give 240. Empty store numbers
        // between them take no width.
        g.setBandWidth(BandaDistribuicao, 80 * mostradas);
    }
}

double TF_DigitacaoPedidoDetalhe::calculaTotalDistribuido(const Value &novoValor, int coluna) const
{
    Query &q = *Q_ItemDistribuicaoRede;
    if (!q.isActive() || q.isEmpty())
        return 0;
    double total = 0;
    // The field still holds the old quantity while a cell is being validated, so the typed value
    // stands in for that one column. With 10, 20 and 5 stored, typing 30 in column 2 gives 10 + 30
    // + 5 = 45.
    for (int n = 1; n <= LojasRede; ++n)
        total += n == coluna ? numeroDigitado(novoValor)
                             : q.fieldByName(campoQuantidade(n)).asFloat();
    return total;
}

void TF_DigitacaoPedidoDetalhe::cxGridDistribuicaoRedeDBBTVQUANTIDADEPropertiesValidate(
    int coluna, Value &DisplayValue, QString &ErrorText, bool &Error)
{
    const double total = calculaTotalDistribuido(DisplayValue, coluna);
    // Distributing exactly the ordered quantity is accepted; only more is refused. With 40
    // ordered, a total of 45 is an error and 40 passes.
    if (total > Q_ItemDistribuicaoRede->fieldByName(QStringLiteral("QUANTIDADE")).asFloat()) {
        ErrorText = AcimaDoPedido;
        Error = true;
    }
}

void TF_DigitacaoPedidoDetalhe::Q_ItemDistribuicaoRedeBeforePost()
{
    Query &q = *Q_ItemDistribuicaoRede;
    // The sum is taken again from the row itself, so a quantity that reached the fields without
    // passing the cell check is still held to the limit.
    double total = 0;
    for (int n = 1; n <= LojasRede; ++n)
        total += q.fieldByName(campoQuantidade(n)).asFloat();
    if (q.fieldByName(QStringLiteral("QUANTIDADE")).asFloat() < total) {
        erp::ui::messageDlg(AcimaDoPedido, Icon::Error, {Result::Ok});
        // The dialog has already told the user why, so the post is stopped with an abort that
        // carries no message of its own.
        throw erp::Abort();
    }
    q.fieldByName(QStringLiteral("TOTAL_DISTRIBUIDO")).setValue(Value(total));
}

void TF_DigitacaoPedidoDetalhe::Q_ItemDistribuicaoRedeAfterPost()
{
    // An item the grid was not rebuilt for has no distribution row to write to: what was typed
    // there is dropped rather than reported as stored.
    if (Q_ItemDistribuicaoRede->fieldByName(QStringLiteral("ID_PEDIDO_DISTRIBUICAO_REDE")).isNull()) {
        Q_ItemDistribuicaoRede->cancelUpdates();
        return;
    }
    // The post only changed the cached row; applyUpdates sends it to the database inside
    // EscreveNoPedido. The cache is committed after that succeeds, so an error on the way leaves
    // the change pending instead of marking it as stored.
    Query &c = Cabecalho();
    ExigenciasPedido exigencias;
    exigencias.empresa = c.fieldByName(QStringLiteral("CODIGO_EMPRESA")).value();
    EscreveNoPedido(c.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value(), exigencias, [this] {
        Q_ItemDistribuicaoRede->applyUpdates();
    });
    Q_ItemDistribuicaoRede->commitUpdates();
}

void TF_DigitacaoPedidoDetalhe::Q_ItemDistribuicaoRedeAfterOpen()
{
    Query &q = *Q_ItemDistribuicaoRede;
    q.fieldByName(QStringLiteral("TOTAL_DISTRIBUIDO"))
        .setDisplayFormat(QStringLiteral("###,###0.000"));
    q.fieldByName(QStringLiteral("QUANTIDADE_ITEM")).setDisplayFormat(QStringLiteral("###,##0.#"));
    q.fieldByName(QStringLiteral("PESO_ITEM")).setDisplayFormat(QStringLiteral("###,###0.000"));
}

void TF_DigitacaoPedidoDetalhe::cxGridDistribuicaoRedeExit()
{
    // Leaving the grid with a row half edited posts it, which runs the same quantity check and
    // database write as any other post.
    if (emEdicao(*Q_ItemDistribuicaoRede))
        Q_ItemDistribuicaoRede->post();
}

void TF_DigitacaoPedidoDetalhe::btnDestinosClick()
{
    Query &c = Cabecalho();
    if (emEdicao(c)) {
        // The order is saved before the picker opens, so the stores are chosen for an order as
        // stored, and then goes back into edit for the user to carry on.
        Grava();
        c.edit();
    }
    std::unique_ptr<TF_DigitacaoPedidoDetalhesRedeLojas> lojas;
    try {
        lojas.reset(erp::ui::create<TF_DigitacaoPedidoDetalhesRedeLojas>(this));
        // The global pointer is valid only while the picker is open. Both ways out clear it before
        // the window is destroyed, so it is not left pointing at a deleted object.
        F_DigitacaoPedidoDetalhesRedeLojas = lojas.get();
        lojas->showModal();
    } catch (...) {
        F_DigitacaoPedidoDetalhesRedeLojas = nullptr;
        lojas.reset();
        // The grid is rebuilt on failure too, because the picker may have changed stores before
        // the error; the error then goes on to the caller.
        MontaGradeDistribuicaoRede();
        throw;
    }
    F_DigitacaoPedidoDetalhesRedeLojas = nullptr;
    lojas.reset();
    MontaGradeDistribuicaoRede();
}

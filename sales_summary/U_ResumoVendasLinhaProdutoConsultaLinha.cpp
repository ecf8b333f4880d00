/*
 * Turns one inherited list window into a picker for product lines, order categories or sales
 * groups. Showing the window reads the summary's tipo_consulta, swaps the statement and columns of
 * Q_Linha for "C" and "G", and opens it; with "L" the inherited statement stays. Sorting and
 * marking then work on that one dataset, and confirming writes the codes of the marked rows back
 * into the summary. The summary must exist throughout and its tipo_consulta must not change
 * between showing and confirming, because both steps pick field names from it.
 */
#include "U_ResumoVendasLinhaProdutoConsultaLinha.h"

#include "forms/RadioGroup.h"
#include "U_Datamodule_Library.h"
#include "U_ResumoVendasLinhaProduto.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>

TF_ResumoVendasLinhaProdutoConsultaLinha *F_ResumoVendasLinhaProdutoConsultaLinha = nullptr;

namespace {

/// The operation kind of the summary's radio group as its statements take it.
QString OperacaoDoGrupo(const TcxRadioGroup *grupo)
{
    // Any index other than 0 and 1, including -1 for no selection, gives "0", which the category
    // statement takes as no restriction by kind.
    switch (grupo->ItemIndex()) {
    case 0:
        return QStringLiteral("V");
    case 1:
        return QStringLiteral("VR");
    default:
        return QStringLiteral("0");
    }
}

/// A code as the lists write it: whole numbers without decimals.
QString TextoCodigo(const erp::Value &codigo)
{
    const double d = codigo.toDouble();
    // Below 1e15 a double holds whole numbers exactly and the cast to qint64 cannot overflow. So
    // 12.0 becomes "12", while 12.5 or a text code keeps the value's own text.
    if (codigo.isNumber() && d == std::floor(d) && std::abs(d) < 1e15)
        return QString::number(static_cast<qint64>(d));
    return codigo.toString();
}

} // namespace

TF_ResumoVendasLinhaProdutoConsultaLinha::TF_ResumoVendasLinhaProdutoConsultaLinha(QObject *owner)
    : TCF_RExpedicaoLinhas(owner)
{
    setName(QStringLiteral("F_ResumoVendasLinhaProdutoConsultaLinha"));
    setCaption(QStringLiteral("Resumo Vendas Linha Produto Consulta Linha"));

    // Only holds statement text: FormShow copies its SQL into Q_Linha and sets OPERACAO there, not
    // here.
    Q_Categoria = new erp::db::Query(&DataBase(), this);
    Q_Categoria->setObjectName(QStringLiteral("Q_Categoria"));
    Q_Categoria->setSql(
        {QStringLiteral("SELECT sequencial_categoria_pedido AS codigo_categoria, descricao"),
         QStringLiteral("  FROM nuvra_ven.categoria_pedido"),
         QStringLiteral(" WHERE (CAST(:OPERACAO AS varchar) = '0'"),
         QStringLiteral("        OR (CAST(:OPERACAO AS varchar) = 'V' AND operacao = 'V')"),
         QStringLiteral(
             "        OR (CAST(:OPERACAO AS varchar) = 'VR' AND operacao IN ('V', 'R')))"),
         QStringLiteral("/* Clausula WHERE */"),
         QStringLiteral("/* Clausula ORDER BY */"),
         QStringLiteral("ORDER BY descricao")});

    Q_GrupoVenda = new erp::db::Query(&DataBase(), this);
    Q_GrupoVenda->setObjectName(QStringLiteral("Q_GrupoVenda"));
    // A group whose id is already stored under chave 1 drops out of the list, so it cannot be
    // picked a second time.
    Q_GrupoVenda->setSql(
        {QStringLiteral("SELECT id_grupo_regiao_venda, descricao"),
         QStringLiteral("  FROM nuvra_fin.grupo_regiao_venda G"),
         QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM nuvra.clausula_in CI"),
         QStringLiteral(
             "                    WHERE CI.chave = 1 AND CI.numero = G.id_grupo_regiao_venda)"),
         QStringLiteral("/* Clausula WHERE */"),
         QStringLiteral("/* Clausula ORDER BY */"),
         QStringLiteral("ORDER BY descricao")});

    // The inherited handler is saved before onShow is overwritten and runs first, so that FormShow
    // has the last word on the statement and columns.
    const auto mostra = onShow;
    onShow = [this, mostra] {
        if (mostra)
            mostra();
        FormShow();
    };
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
    erp::ui::bind(DBGrid1,
                  &erp::ui::Grid::titleClicked,
                  this,
                  &TF_ResumoVendasLinhaProdutoConsultaLinha::CliqueTitulo);
}

void TF_ResumoVendasLinhaProdutoConsultaLinha::FormShow()
{
    const QString modo = F_ResumoVendasLinhaProduto->tipo_consulta;
    if (modo == QLatin1String("C")) {
        // The text has to be replaced before OPERACAO is set below, since the parameter comes with
        // this statement.
        Q_Linha->setSql(Q_Categoria->sql());
        DBGrid1->column(0)->setCaption(QStringLiteral("Código Categoria"));
        DBGrid1->column(0)->setFieldName(QStringLiteral("Codigo_Categoria"));
        DBGrid1->column(1)->setFieldName(QStringLiteral("descricao"));
        // Both replacement statements return two fields, so the third column is unbound and
        // hidden.
        DBGrid1->column(2)->setFieldName(QString());
        DBGrid1->column(2)->setVisible(false);
        Q_Linha->setParam(QStringLiteral("OPERACAO"),
                          OperacaoDoGrupo(F_ResumoVendasLinhaProduto->cxRadioGroup1));
    } else if (modo == QLatin1String("G")) {
        Q_Linha->setSql(Q_GrupoVenda->sql());
        DBGrid1->column(0)->setCaption(QStringLiteral("Código Grupo"));
        DBGrid1->column(0)->setFieldName(QStringLiteral("id_grupo_regiao_venda"));
        DBGrid1->column(1)->setCaption(QStringLiteral("Descrição"));
        DBGrid1->column(1)->setFieldName(QStringLiteral("descricao"));
        DBGrid1->column(2)->setCaption(QString());
        DBGrid1->column(2)->setFieldName(QString());
        DBGrid1->column(2)->setVisible(false);
    }
    Q_Linha->open();
    // Only the rows the user marks are chosen, not the current one.
    DBGrid1->clearSelection();
}

void TF_ResumoVendasLinhaProdutoConsultaLinha::CliqueTitulo(erp::ui::GridColumn *Column)
{
    // A column without a field, such as the third one in modes "C" and "G", has nothing to sort
    // by.
    if (!Column || Column->fieldName().isEmpty())
        return;
    erp::forms::OrdenaPorCampo(*Q_Linha,
                               Column->fieldName(),
                               erp::forms::VarianteOrdenacao::Consulta);
    // After a sort another record may sit at a marked position, so the marks are dropped.
    DBGrid1->clearSelection();
}

void TF_ResumoVendasLinhaProdutoConsultaLinha::SpeedButton1Click()
{
    DBGrid1->selectAll();
}

void TF_ResumoVendasLinhaProdutoConsultaLinha::SpeedButton2Click()
{
    TF_ResumoVendasLinhaProduto *resumo = F_ResumoVendasLinhaProduto;
    const QString modo = resumo->tipo_consulta;
    if (modo == QLatin1String("G"))
        resumo->dbeGrupoVenda->clear();

    QList<int> linhas;
    if (DBGrid1->selectionModel()) {
        for (const QModelIndex &i : DBGrid1->selectionModel()->selectedRows())
            linhas << i.row();
    }
    // The selection model promises no order. Rows marked as 4, 1, 3 are written as 1, 3, 4.
    std::sort(linhas.begin(), linhas.end());

    // These names must match the statement FormShow installed for the same mode.
    const QString campo = modo == QLatin1String("C")   ? QStringLiteral("codigo_categoria")
                          : modo == QLatin1String("G") ? QStringLiteral("id_grupo_regiao_venda")
                                                       : QStringLiteral("codigo_linha");
    const int coluna = Q_Linha->fieldByName(campo).index();
    QStringList codigos;
    for (int linha : std::as_const(linhas)) {
        const QString codigo = TextoCodigo(Q_Linha->valueAt(linha, coluna));
        if (modo == QLatin1String("G"))
            resumo->dbeGrupoVenda->appendPlainText(codigo);
        else
            codigos << codigo;
    }
    // Codes 3, 7 and 12 become "3,7,12", and no marked row empties the field. Mode "G" needs no
    // branch, as its memo was cleared first and filled one code per line in the loop.
    if (modo == QLatin1String("L"))
        resumo->Edit2->setText(codigos.join(QLatin1Char(',')));
    else if (modo == QLatin1String("C"))
        resumo->Edit3->setText(codigos.join(QLatin1Char(',')));
    close();
}

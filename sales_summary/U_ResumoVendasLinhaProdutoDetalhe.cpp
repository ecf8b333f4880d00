/*
 * Shows the products behind the summary's current line and supplies the helpers that the order
 * drill-down shares for binding filters, copying labels and filling the print-out header. Showing
 * the window copies the filters into labels and clicks the search button, which closes Q_Produto,
 * binds the summary's filters and opens it again. Orders, chart and print-out all start from that
 * dataset. Nearly all input is read live from the summary through its global pointer, so the
 * summary must exist and its Q_Consulta must be open.
 */
#include "U_ResumoVendasLinhaProdutoDetalhe.h"

#include "forms/RadioGroup.h"
#include "ResumoVendasDetalheSql.h"
#include "ResumoVendasJanela.h"
#include "ResumoVendasSql.h"
#include "U_Datamodule_Library.h"
#include "U_ResumoVendasLinhaProduto.h"
#include "U_ResumoVendasLinhaProdutoDetalhePedido.h"
#include "U_ResumoVendasLinhaProdutoGraficoProduto.h"
#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/NumEdit.h"
#include "frame/Rotinas.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using erp::Value;
using erp::db::Query;

TF_ResumoVendasLinhaProdutoDetalhe *F_ResumoVendasLinhaProdutoDetalhe = nullptr;

namespace {

// The statements receive check boxes as the numbers 1 and 0, not as booleans.
Value flag(const QCheckBox *caixa)
{
    return Value(caixa->isChecked() ? 1 : 0);
}

} // namespace

Value LinhaAtualDoResumo(const QString &campo)
{
    Query &consulta = *F_ResumoVendasLinhaProduto->Q_Consulta;
    // Checked before the field is touched, so that a drill-down started without a summary result
    // fails with a clear message.
    if (!consulta.isActive())
        throw erp::Error(QStringLiteral("Q_Consulta: não é possível ler a linha atual de um "
                                        "conjunto de dados fechado"));
    return consulta.fieldByName(campo).value();
}

void AplicaFiltrosResumo(Query &consulta, const Value &categoriaSemLista)
{
    // The values come from the summary's controls and members at the moment of the call, not from
    // its last search. A caller that wants fresh results has to bind again and reopen its query.
    const TF_ResumoVendasLinhaProduto &r = *F_ResumoVendasLinhaProduto;
    consulta.setParam(QStringLiteral("DATA_INICIAL"), Value(r.AdrockDateTimeEdit1->date()));
    consulta.setParam(QStringLiteral("DATA_FINAL"), Value(r.AdrockDateTimeEdit2->date()));
    consulta.setParam(QStringLiteral("SEQUENCIAL_REGIAO_VENDA"), Value(r.NumEdit1->Value()));
    consulta.setParam(QStringLiteral("CODIGO_EQUIPE_VENDA"), Value(r.NumEdit6->Value()));
    consulta.setParam(QStringLiteral("GRUPO_VENDA"), Value(r.GrupoVenda));
    consulta.setParam(QStringLiteral("CODIGO_REPRESENTANTE"), Value(r.NumEdit2->Value()));
    consulta.setParam(QStringLiteral("CODIGO_CLIENTE"), Value(r.NumEdit3->Value()));
    consulta.setParam(QStringLiteral("CGC_CLIENTE"), Value(r.cgc_cliente));
    // The line is taken from the row under the summary's cursor, so this throws when Q_Consulta is
    // closed.
    consulta.setParam(QStringLiteral("SEQUENCIAL_LINHA"),
                      Value(LinhaAtualDoResumo(QStringLiteral("SEQUENCIAL_LINHA")).toDouble()));
    consulta.setParam(QStringLiteral("DESCONTAR_ACORDO_COMERCIAL"), flag(r.cbxDescontarAcordo));
    consulta.setParam(QStringLiteral("INCLUIR_REDE"), flag(r.CheckBox5));
    consulta.setParam(QStringLiteral("DESCONSIDERAR_DEVOLUCOES"),
                      flag(r.cbxDesconsiderarDevolucoes));
    // With an empty list the marker is left alone and the caller's value decides. With "3,7" in
    // the list, CATEGORIA becomes 1 and the condition built from those codes, together with the
    // state of CheckBox1, takes the marker's place in the text.
    if (r.Edit3->text().isEmpty()) {
        consulta.setParam(QStringLiteral("CATEGORIA"), categoriaSemLista);
    } else {
        consulta.setParam(QStringLiteral("CATEGORIA"), Value(1));
        SubstituiMarcadorSQL(consulta,
                             MarcadorFiltroCategoria,
                             FiltroCategoria(r.CheckBox1->isChecked(), r.Edit3->text()));
    }
    // The position in this table is the radio item: 0 gives "V", 1 gives "VR" and 2 gives "0". An
    // index outside 0 to 2, such as -1 for no selection, also falls back to "0" and never reads
    // past the table.
    static const char *const operacoes[] = {"V", "VR", "0"};
    const int item = r.cxRadioGroup1->ItemIndex();
    consulta.setParam(QStringLiteral("OPERACAO"),
                      Value(QString::fromLatin1(item >= 0 && item < 3 ? operacoes[item] : "0")));
}

void CopiaFiltrosResumo(const RotulosFiltrosResumo &rotulos)
{
    const TF_ResumoVendasLinhaProduto &r = *F_ResumoVendasLinhaProduto;
    rotulos.empresas->setText(r.GrupoEmpresaCabecalho);
    // The edits' own text is used, so the header shows the dates in the format the user saw in the
    // summary.
    rotulos.periodo->setText(r.AdrockDateTimeEdit1->text() + QStringLiteral(" à ")
                             + r.AdrockDateTimeEdit2->text());
    rotulos.gruposVenda->setText(r.GrupoVendaCabecalho);
    rotulos.regiao->setText(r.Label5->text());
    rotulos.equipe->setText(r.Label18->text());
    rotulos.agente->setText(r.Label6->text());
    rotulos.cliente->setText(r.Label12->text());
}

void CabecalhoRelatorioDetalhe(RelatorioResumoVendas &relatorio,
                               MarcasOperacao &operacao,
                               const QList<const QLabel *> &filtros,
                               const QString &ultimo)
{
    const TF_ResumoVendasLinhaProduto &r = *F_ResumoVendasLinhaProduto;
    // Paired with `filtros` by position: callers must pass the labels in this order, or a value is
    // printed under the wrong heading.
    const char *const titulos[] = {"Grupo de Venda: ",
                                   "Região de Venda: ",
                                   "Equipe de Venda: ",
                                   "Agente de Vendas: ",
                                   "Cliente: "};
    QStringList textos{QStringLiteral("Empresa: ") + r.GrupoEmpresaCabecalho};
    // Stops at the shorter of the two lists. With five labels the header gets eight lines:
    // company, five filters, category and `ultimo`.
    for (int i = 0; i < filtros.size() && i < int(std::size(titulos)); ++i)
        textos << QString::fromUtf8(titulos[i]) + filtros[i]->text();
    textos << QStringLiteral("Categoria: ") + r.Edit3->text() << ultimo;
    relatorio.Filtros(textos);
    operacao.Mostra(r.CheckBox1->isChecked(), r.cxRadioGroup1->ItemIndex());
}

void AbreDetalheResumoVendas(QObject *resumo)
{
    // The window is reached through this global while it is open; the order drill-down reads its
    // Q_Produto that way.
    MostraModal(F_ResumoVendasLinhaProdutoDetalhe, resumo);
}

TF_ResumoVendasLinhaProdutoDetalhe::TF_ResumoVendasLinhaProdutoDetalhe(QObject *owner)
    : TCF_ResumoVendasLinhaProdutoDetalhe(owner)
    , Relatorio(QStringLiteral("Resumo de Vendas por Linha de Produto"),
                true,
                QStringLiteral("lbLinha"),
                {{"Produto", "NOME_1", "", 160},
                 {"Quantidade", "QUANTIDADE", "#,0.00;(#,0.00)", 58},
                 {"Peso", "PESO", "#,0.00;(#,0.00)", 62},
                 {"Média Kg/Dia", "PESO_MEDIO", "#,0.00;-#,0.00", 62},
                 {" % / Kg", "PERCENTUAL_PESO", "0.0000 %", 64},
                 {"R$ Venda", "VALOR", "#,0.00;(#,0.00)", 68},
                 {"R$ Tabela", "VALORVENDA", "#,0.00;(#,0.00)", 68},
                 {"Preço Md.", "PRECO_MEDIO", "#,0.00;(#,0.00)", 56},
                 {"% / R$", "PERCENTUAL_VALOR", "0.0000 %", 64},
                 {"Prazo Md", "PRAZO_MEDIO", "#,0.00;(#,0.00)", 48}},
                RelatorioResumoVendas::Rodape::Usuario)
{
    setName(QStringLiteral("F_ResumoVendasLinhaProdutoDetalhe"));
    setCaption(QStringLiteral("Detalhe do Resumo de Vendas Linha Produto "));

    PainelFiltros cabecalho(Panel1);
    Label15 = cabecalho.Filtro(QStringLiteral("Empresa"), QStringLiteral("Label15"));
    Label6 = cabecalho.Filtro(QStringLiteral("Período"), QStringLiteral("Label6"));
    Label7 = cabecalho.Filtro(QStringLiteral("Região de Venda"), QStringLiteral("Label7"));
    Label8 = cabecalho.Filtro(QStringLiteral("Agente"), QStringLiteral("Label8"));
    Label10 = cabecalho.Filtro(QStringLiteral("Cliente"), QStringLiteral("Label10"));
    Label12 = cabecalho.Filtro(QStringLiteral("Grupo de Venda"), QStringLiteral("Label12"));
    Label14 = cabecalho.Filtro(QStringLiteral("Equipe Venda"), QStringLiteral("Label14"));
    DBText1 = cabecalho.Filtro(QStringLiteral("Linha"), QStringLiteral("DBText1"));
    // This group has two items where the summary's has three, which is why FormShow checks the
    // index before copying it.
    cxRadioGroup1 = new TcxRadioGroup(Panel1,
                                      QStringLiteral("cxRadioGroup1"),
                                      {QStringLiteral("Somente Vendas"),
                                       QStringLiteral("Vendas e Transferência")},
                                      2);
    cabecalho.Adiciona({}, cxRadioGroup1);

    Q_Produto = new Query(&DataBase(), this);
    Q_Produto->setObjectName(QStringLiteral("Q_Produto"));
    Q_Produto->setSql(TextoResumoVendas(NivelResumoVendas::Produto));
    // Attached before the first open, so that each opening of the query gets its display formats.
    Q_Produto->afterOpen = [this](Query &) { Q_ProdutoAfterOpen(); };
    Q_Grafico = new Query(&DataBase(), this);
    Q_Grafico->setObjectName(QStringLiteral("Q_Grafico"));
    Q_Grafico->setSql(TextoGraficoProduto());
    // Needs Q_Produto to exist already, because the grid is attached to it there.
    criaGrade();

    m_operacao.Cria(Relatorio, 6);
    // Counted from zero in the report's column list above, 2 is Peso and 5 is R$ Venda. A column
    // inserted ahead of them shifts these positions.
    Relatorio.TotaisResumo(2, 5);
    Relatorio.RB_Relatorio.beforePrint = [this] { RB_RelatorioBeforePrint(); };
    Relatorio.RB_Relatorio.pageHeader().beforePrint = [this] { ppHeaderBand1BeforePrint(); };

    // This class's FormShow hides the base one, so the base step is called by its qualified name,
    // and before the filters are copied and the search starts.
    onShow = [this] {
        TF_Single_Form5::FormShow();
        FormShow();
    };
    B_Localiza->OnClick = [this] { B_LocalizaClick(); };
    b_detalhe->OnClick = [this] { b_detalheClick(); };
    b_grafico->OnClick = [this] { b_graficoClick(); };
    b_imprime->OnClick = [this] { b_imprimeClick(); };
    // Goes through the button rather than calling b_detalheClick directly, so a double click and a
    // button press take the same path.
    erp::ui::bind(grdResumoProduto, &erp::ui::Grid::dblClick, this, [this] { b_detalhe->Click(); });
}

TF_ResumoVendasLinhaProdutoDetalhe::~TF_ResumoVendasLinhaProdutoDetalhe() = default;

void TF_ResumoVendasLinhaProdutoDetalhe::criaGrade()
{
    // The first entry of each row is a field of Q_Produto; a name changed in the statement has to
    // be changed here and in Q_ProdutoAfterOpen too.
    static const ColunaResumo colunas[] = {
        {"CODIGO_PRODUTO", "Código", 60},
        {"NOME", "Produto", 220},
        {"CODIGO_UNIDADE_MEDIDA", "Und", 40},
        {"QUANTIDADE", "Qtde", 70},
        {"PESO", "Peso", 84},
        {"PESO_MEDIO", "Peso Md. Diário", 105},
        {"PERCENTUAL_PESO", "(%) Peso", 73},
        {"VALOR", "R$ Venda", 97},
        {"VALORVENDA", "R$ Tabela", 96},
        {"PRECO_MEDIO", "Preço Md.", 75},
        {"PERCENTUAL_VALOR", "(%) Valor", 76},
        {"PRAZO_MEDIO", "Prazo Md.", 70},
    };
    grdResumoProduto
        = CriaGradeResumo(Panel2,
                          QStringLiteral("grdResumoProduto"),
                          colunas,
                          {"PERCENTUAL_PESO", "VALOR", "VALORVENDA", "PERCENTUAL_VALOR"});
    grdResumoProduto->setDataSet(Q_Produto);
}

void TF_ResumoVendasLinhaProdutoDetalhe::FormShow()
{
    const TF_ResumoVendasLinhaProduto &r = *F_ResumoVendasLinhaProduto;
    CopiaFiltrosResumo({.empresas = Label15,
                        .periodo = Label6,
                        .gruposVenda = Label12,
                        .regiao = Label7,
                        .equipe = Label14,
                        .agente = Label8,
                        .cliente = Label10});
    DBText1->setText(LinhaAtualDoResumo(QStringLiteral("LINHA")).toString());
    if (r.CheckBox1->isChecked()) {
        cxRadioGroup1->hide();
    } else {
        cxRadioGroup1->show();
        // "Todas Categorias" of the summary has no item here: nothing is selected.
        const int item = r.cxRadioGroup1->ItemIndex();
        // With two items here, summary indexes 0 and 1 are kept and 2 becomes -1.
        cxRadioGroup1->setItemIndex(item < cxRadioGroup1->count() ? item : -1);
        cxRadioGroup1->setEnabled(false);
    }
    // The list is filled by the same route as a manual search, so opening the window and pressing
    // the button cannot drift apart.
    B_Localiza->Click();
}

void TF_ResumoVendasLinhaProdutoDetalhe::B_LocalizaClick()
{
    TF_Consult_Form5::B_LocalizaClick();
    // Closed first so that the new parameter values, and a category condition if there is one,
    // take effect on the next opening.
    Q_Produto->close();
    // When the category list is empty, the products inherit the CATEGORIA value bound to the
    // summary's own statement, so both levels choose categories alike.
    AplicaFiltrosResumo(*Q_Produto,
                        F_ResumoVendasLinhaProduto->Q_Consulta
                            ->paramByName(QStringLiteral("CATEGORIA"))
                            .value());
    AbreComAjustes(*Q_Produto);
}

void TF_ResumoVendasLinhaProdutoDetalhe::Q_ProdutoAfterOpen()
{
    // Quantities and weights show one decimal, amounts and the average term two, and percentages
    // four. Only the display changes; the field values keep their precision.
    for (const char *campo : {"QUANTIDADE", "PESO", "PESO_MEDIO"})
        Q_Produto->fieldByName(QString::fromLatin1(campo))
            .setDisplayFormat(QStringLiteral("##,###,##0.0"));
    for (const char *campo : {"VALOR", "PRECO_MEDIO", "PRAZO_MEDIO", "VALORVENDA"})
        Q_Produto->fieldByName(QString::fromLatin1(campo))
            .setDisplayFormat(QStringLiteral("##,###,##0.00"));
    for (const char *campo : {"PERCENTUAL_PESO", "PERCENTUAL_VALOR"})
        Q_Produto->fieldByName(QString::fromLatin1(campo)).setDisplayFormat(QStringLiteral("0.0000"));
}

void TF_ResumoVendasLinhaProdutoDetalhe::b_detalheClick()
{
    // The order window takes its product from the current row of Q_Produto, so this window and its
    // query must stay open beneath it.
    MostraModal(F_ResumoVendasLinhaProdutoDetalhePedido, this);
}

void TF_ResumoVendasLinhaProdutoDetalhe::b_graficoClick()
{
    Q_Grafico->close();
    // CATEGORIA is handed down from Q_Produto, which got it from the summary or from the filled
    // category list, so the chart covers the same categories as the grid. The query is opened
    // before the chart window is shown.
    AplicaFiltrosResumo(*Q_Grafico, Q_Produto->paramByName(QStringLiteral("CATEGORIA")).value());
    AbreComAjustes(*Q_Grafico);
    MostraModal(F_ResumoVendasLinhaProdutoGraficoProduto, this);
}

void TF_ResumoVendasLinhaProdutoDetalhe::b_imprimeClick()
{
    // The report gets the very dataset behind the grid, and with it the filters bound at the last
    // search.
    VisualizaRelatorio(this, Relatorio.RB_Relatorio, *Q_Produto);
}

void TF_ResumoVendasLinhaProdutoDetalhe::RB_RelatorioBeforePrint()
{
    // The flag belongs to the window and not to a single print run, so its state carries over to
    // the next print-out.
    RelatorioResumoVendas::CarregaLogotipo(Relatorio.ppImage1, m_logotipoCarregado);
}

void TF_ResumoVendasLinhaProdutoDetalhe::ppHeaderBand1BeforePrint()
{
    // The label numbers look shuffled because they follow the helper's headings: sales group,
    // region, team, agent, client.
    CabecalhoRelatorioDetalhe(Relatorio,
                              m_operacao,
                              {Label12, Label7, Label14, Label8, Label10},
                              QStringLiteral("Linha: ")
                                  + LinhaAtualDoResumo(QStringLiteral("LINHA")).toString());
}

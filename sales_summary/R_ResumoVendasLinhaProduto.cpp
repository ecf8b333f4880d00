/*
 * Prints what the summary window holds: the report draws on that window's query, labels and
 * controls and has no search of its own. Do finds or makes the printer object, the constructor
 * lays out columns and marks once, and each click refreshes only the header texts and marks. A
 * click checks the sales groups first, then has the window search again if needed, and reads the
 * header texts after that, so that they are taken once any new search is over.
 */
#include "R_ResumoVendasLinhaProduto.h"

#include "forms/RadioGroup.h"
#include "U_ResumoVendasLinhaProduto.h"
#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/Rotinas.h"
#include "ui/Dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using erp::Value;

TR_ResumoVendasLinhaProduto &TR_ResumoVendasLinhaProduto::Do(TF_ResumoVendasLinhaProduto &resumo)
{
    // The empty name matches any object name, so the lookup goes by type alone; direct children
    // are enough because the constructor makes the window the parent.
    auto *relatorio = resumo.findChild<TR_ResumoVendasLinhaProduto *>(QString(),
                                                                      Qt::FindDirectChildrenOnly);
    // The new object is not stored here: as a child of the window it is found by the next call and
    // deleted with the window.
    return relatorio ? *relatorio : *new TR_ResumoVendasLinhaProduto(resumo);
}

TR_ResumoVendasLinhaProduto::TR_ResumoVendasLinhaProduto(TF_ResumoVendasLinhaProduto &resumo)
    : QObject(&resumo)
    , Relatorio(QStringLiteral("Resumo de Vendas por Linha de Produto"),
                true,
                QStringLiteral("lbLinha"),
                {{"Linha do Produto", "LINHA", "", 160},
                 {"Kg", "PESO", "#,0.00;(#,0.00)", 70},
                 {"Media Kg/Dia", "PESO_MEDIO", "#,0.00;-#,0.00", 70},
                 {" % / Kg", "PERCENTUAL_PESO", "0.0000 %", 70},
                 {"R$ Venda", "VALOR", "#,0.00;(#,0.00)", 78},
                 {"R$ Tabela", "VALORVENDA", "#,0.00;(#,0.00)", 78},
                 {"Média Preço", "PRECO_MEDIO", "#,0.00;-#,0.00", 66},
                 {" % / R$", "PERCENTUAL_VALOR", "0.0000 %", 70},
                 {"Prazo Md.", "PRAZO_MEDIO", "#,0.00;-#,0.00", 60}},
                RelatorioResumoVendas::Rodape::Usuario)
    , m_resumo(resumo)
{
    setObjectName(QStringLiteral("RB_Relatorio"));
    struct Marca
    {
        MarcaRelatorio *marca;
        const char *nome;
        const char *texto;
        int linha;
        double esquerda;
    };
    // Each entry gives the row and the left position of a mark. Rows 7 and 9 hold several, set
    // apart by the position (430 and 560 on row 7); row 8 is left free for the Operacao marks made
    // below.
    const Marca marcas[] = {
        {&OutrasCategorias, "OutrasCategorias", "Outras Categorias", 6, 430},
        {&LinhaConsiderar, "LinhaConsiderar", "Considerar", 7, 430},
        {&LinhaDesconsiderar, "LinhaDesconsiderar", "Desconsiderar", 7, 560},
        {&ConsiderarRede, "ConsiderarRede", "Considerar Rede", 9, 0},
        {&DesconsiderarDevolucoes, "DesconsiderarDevolucoes", "Desconsiderar Devoluções", 9, 190},
        {&DescontarAcordo, "DescontarAcordo", "Descontar Acordo Comercial", 9, 400},
    };
    // The texts go through fromUtf8 because some hold accents, as "Devoluções" does; the names are
    // plain ASCII.
    for (const Marca &m : marcas) {
        *m.marca = Relatorio.Marca(QString::fromLatin1(m.nome),
                                   QString::fromUtf8(m.texto),
                                   m.linha,
                                   m.esquerda);
    }
    Operacao.Cria(Relatorio, 8);
    Relatorio.TotaisResumo(1, 4);
    // The callback sits inside Relatorio, a member of this object, so the captured pointer does
    // not outlive it.
    Relatorio.RB_Relatorio.pageHeader().beforePrint = [this] { ppHeaderBand1BeforePrint(); };
}

void TR_ResumoVendasLinhaProduto::b_imprimeClick()
{
    TF_ResumoVendasLinhaProduto &r = m_resumo;
    // 1-3. The sales groups of the memo, checked and added to key 1 again (the IN test does not
    // mind the repeats); a blank memo keeps the groups of the last search.
    r.GrupoVendaCabecalho.clear();
    if (!r.dbeGrupoVenda->toPlainText().trimmed().isEmpty()) {
        r.GrupoVenda = 1;
        for (const QString &linha : TF_ResumoVendasLinhaProduto::Linhas(r.dbeGrupoVenda)) {
            if (linha.trimmed().isEmpty())
                continue;
            // One query object serves every line, so it is closed before the parameter changes and
            // opened again to run for the new group.
            r.Q_ValidaGrupoVenda->close();
            r.Q_ValidaGrupoVenda->setParam(QStringLiteral("id_grupo_regiao_venda"), linha);
            r.Q_ValidaGrupoVenda->open();
            if (r.Q_ValidaGrupoVenda->isEmpty()) {
                erp::ui::messageDlg(QStringLiteral("Grupo de Venda (%1) não cadastrada!").arg(linha),
                                    erp::ui::Icon::Error,
                                    {erp::ui::Result::Ok});
                r.setActiveControl(r.dbeGrupoVenda);
                // The field read below needs a row, so the flow must not come past this point when
                // the group was not found.
                erp::abort();
            }
            // The id passes through a double, which holds whole numbers exactly up to 2^53.
            const auto id = static_cast<qint64>(
                r.Q_ValidaGrupoVenda->fieldByName(QStringLiteral("id_grupo_regiao_venda")).asFloat());
            InsereClausulaIn(1, Value(id));
            // The separator goes in only from the second group on: groups 3 and 7 give "3 - 7".
            if (!r.GrupoVendaCabecalho.isEmpty())
                r.GrupoVendaCabecalho += QStringLiteral(" - ");
            r.GrupoVendaCabecalho += QString::number(id);
        }
    }
    // With a blank memo the label keeps its earlier text, and the "Grupo de Venda" line of the
    // header reads that label.
    if (!r.GrupoVendaCabecalho.isEmpty())
        r.Label16->setText(r.GrupoVendaCabecalho);

    // 4.
    if (r.verifica_empresa_alterada())
        r.B_Localiza->Click();

    // 5-7.
    Relatorio.Filtros({QStringLiteral("Empresa: ") + r.GrupoEmpresaCabecalho,
                       QStringLiteral("Grupo de Venda: ") + r.Label16->text(),
                       QStringLiteral("Região de Venda: ") + r.Label5->text(),
                       QStringLiteral("Equipe Venda: ") + r.Label18->text(),
                       QStringLiteral("Agente: ") + r.Label6->text(),
                       QStringLiteral("Cliente: ") + r.Label12->text(),
                       QStringLiteral("Categoria: ") + r.Edit3->text(),
                       QStringLiteral("Linha: ") + r.Edit2->text()});
    // The report object is kept between prints, so every mark is set again from its control,
    // ticked or not; otherwise one from an earlier print would remain.
    OutrasCategorias.Mostra(true, r.CheckBox1->isChecked());
    LinhaConsiderar.Mostra(true, r.CheckBox2->isChecked());
    LinhaDesconsiderar.Mostra(true, r.CheckBox3->isChecked());
    ConsiderarRede.Mostra(true, r.CheckBox5->isChecked());
    DescontarAcordo.Mostra(true, r.cbxDescontarAcordo->isChecked());
    DesconsiderarDevolucoes.Mostra(true, r.cbxDesconsiderarDevolucoes->isChecked());
    Operacao.Mostra(r.CheckBox1->isChecked(), r.cxRadioGroup1->ItemIndex());

    // 8.
    VisualizaRelatorio(&r, Relatorio.RB_Relatorio, *r.Q_Consulta);
}

void TR_ResumoVendasLinhaProduto::ppHeaderBand1BeforePrint()
{
    RelatorioResumoVendas::CarregaLogotipo(Relatorio.ppImage1, m_logotipoCarregado);
}

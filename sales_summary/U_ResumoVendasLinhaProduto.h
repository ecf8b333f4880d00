#pragma once

#include "sales_summary/C_ResumoVendasLinhaProduto.h"

#include <QString>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class TNumEdit;
class TcxRadioGroup;

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::ui {
class Grid;
} // namespace erp::ui

/// "Resumo de Vendas por Linha e Produto": the sales of the chosen period per product line, under
/// the filters of the panel, from one statement run on the server. The drill-down, chart, print
/// and picker windows read its filters and current row through F_ResumoVendasLinhaProduto.
class TF_ResumoVendasLinhaProduto : public TCF_ResumoVendasLinhaProduto
{
    Q_OBJECT
public:
    /// Needs the data module's database ("Data_Base").
    explicit TF_ResumoVendasLinhaProduto(QObject *owner = nullptr);
    ~TF_ResumoVendasLinhaProduto() override;

    // Filters of the panel, in tab order; each code edit has its lookup button and the label
    // beside it that names the code.
    QPlainTextEdit *dbeEmpresa;
    QToolButton *SpeedButton10;
    QLabel *Label19;
    QDateEdit *AdrockDateTimeEdit1;
    QDateEdit *AdrockDateTimeEdit2;
    QPlainTextEdit *dbeGrupoVenda;
    QToolButton *SpeedButton8;
    QLabel *Label16;
    TNumEdit *NumEdit1; ///< sales region
    QToolButton *SpeedButton1;
    QLabel *Label5;
    TNumEdit *NumEdit6; ///< sales team
    QToolButton *SpeedButton9;
    QLabel *Label18;
    TNumEdit *NumEdit2; ///< agent
    QToolButton *SpeedButton2;
    QLabel *Label6;
    TNumEdit *NumEdit3; ///< client
    QToolButton *SpeedButton5;
    QLabel *Label12;
    QCheckBox *CheckBox5; ///< "Considerar Rede"
    QCheckBox *cbxDescontarAcordo;
    QLineEdit *Edit3;     ///< order categories
    QCheckBox *CheckBox1; ///< categories "Considerar"
    QCheckBox *CheckBox4; ///< categories "Desconsiderar"
    QToolButton *SpeedButton3;
    TcxRadioGroup *cxRadioGroup1; ///< operation kind
    QLineEdit *Edit2;             ///< product lines
    QCheckBox *CheckBox2;         ///< lines "Considerar"
    QCheckBox *CheckBox3;         ///< lines "Desconsiderar"
    QToolButton *SpeedButton4;
    QCheckBox *cbxDesconsiderarDevolucoes;

    erp::ui::Grid *grdResumoLinha;

    /// The summary statement's text; never opened, parameter parsing off.
    erp::db::Query *Q_ConsultaLinha;
    /// Runs a fresh copy of that text at every search; feeds the grid and the drill-down.
    erp::db::Query *Q_Consulta;
    /// Text of the company lookup.
    erp::db::Query *Q_Empresa;
    erp::db::Query *Q_ValidaEmpresa;
    erp::db::Query *Q_ValidaGrupoVenda;

    /// Mode of the picker: "C" categories, "G" sales groups, "L" product lines.
    QString tipo_consulta;
    /// CNPJ of the client last accepted in the client edit.
    QString cgc_cliente;
    /// Header texts of the companies and sales groups of the last search.
    QString GrupoEmpresaCabecalho;
    QString GrupoVendaCabecalho;
    /// 1 when the sales-group memo holds a group, else 0.
    int GrupoVenda = 0;

    void FormShow();
    void B_LocalizaClick();
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift);

    void SpeedButton10Click();
    void SpeedButton8Click();
    void SpeedButton1Click();
    void SpeedButton9Click();
    void SpeedButton2Click();
    void SpeedButton5Click();
    void SpeedButton3Click();
    void SpeedButton4Click();

    void dbeEmpresaKeyDown(int &Key);
    void dbeGrupoVendaKeyDown(int &Key);
    void NumEdit1KeyDown(int &Key);
    void NumEdit6KeyDown(int &Key);
    void NumEdit2KeyDown(int &Key);
    void NumEdit3KeyDown(int &Key);
    void Edit3KeyDown(int &Key);
    void Edit2KeyDown(int &Key);

    void dbeEmpresaExit();
    void dbeGrupoVendaExit();
    void NumEdit1Exit();
    void NumEdit6Exit();
    void NumEdit2Exit();
    void NumEdit3Exit();

    void CheckBox1Click();
    void CheckBox4Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void cxRadioGroup1Click();

    void Q_ConsultaAfterOpen();

    /// "&Detalhes" and a double-click on the grid: the product drill-down of the current line.
    void b_detalheClick();
    /// "&Gráfico": the line chart, after a new search when the company memo changed.
    void b_graficoClick();
    /// "&Imprime": the summary's print-out.
    void b_imprimeClick();

    /// True when the company memo no longer holds exactly the companies of the last search.
    bool verifica_empresa_alterada();

    /// The lines of a memo as the user sees them (blank ones included).
    static QStringList Linhas(const QPlainTextEdit *memo);

private:
    void criaFiltros();
    void criaGrade();
    /// The picker in one mode, modal, released afterwards.
    void abreConsultaLinha(const QString &modo);
    /// The shared rule of the four list boxes: `caixa` was clicked, `parceira` is its partner.
    void listaClicada(QCheckBox *caixa, QCheckBox *parceira, QLineEdit *edicao, QToolButton *botao);
    /// Writes the companies of the memo under key 2 as integers (the company lookup's step).
    void regravaEmpresas();
};

/// The summary window opened by the export; nullptr while there is none.
extern TF_ResumoVendasLinhaProduto *F_ResumoVendasLinhaProduto;

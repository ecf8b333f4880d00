/*
 * Lets the user pick a format and a path and then writes the export. The caller sets Q_Registro
 * and ppRelatorio, and the save button takes the path and hands the work to F_Print_Form5: the
 * records for Excel, the report over those records for PDF. That helper window is created in
 * FormCreate and freed in the destructor, so saving depends on onCreate having run.
 */
#include "forms/U_RelatorioExportar.h"

#include "forms/BaseForms.h"
#include "forms/C_Print_Form5.h"
#include "report/QueryRowSource.h"
#include "ui/Dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>

#include <optional>

using erp::forms::SpeedButton;

TF_RelatorioExportar *F_RelatorioExportar = nullptr;

TF_RelatorioExportar::TF_RelatorioExportar(QObject *owner)
    : TF_Consult_Form5(owner)
{
    setName(QStringLiteral("F_RelatorioExportar"));
    setCaption(QStringLiteral("Exportar"));
    // The inherited search button serves as the save button here, so its click handler is
    // B_LocalizaClick; the other inherited actions are hidden because they have no role in an
    // export.
    B_Localiza->setText(QStringLiteral("&Salvar"));
    B_Localiza->setToolTip(QStringLiteral("Salvar"));
    b_detalhe->hide();
    b_imprime->hide();
    b_grafico->hide();

    auto *campos = new QFormLayout;
    cxComboFormaExportar = new QComboBox(this);
    cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
    cxComboFormaExportar->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    campos->addRow(QStringLiteral("Formato"), cxComboFormaExportar);

    auto *linhaCaminho = new QWidget(this);
    auto *linha = new QHBoxLayout(linhaCaminho);
    linha->setContentsMargins(0, 0, 0, 0);
    caminho = new QLineEdit(linhaCaminho);
    caminho->setObjectName(QStringLiteral("caminho"));
    linha->addWidget(caminho, 1);
    b_arquivo = new SpeedButton(linhaCaminho,
                                QStringLiteral("b_arquivo"),
                                QStringLiteral("..."),
                                {});
    b_arquivo->setMinimumSize(26, 22);
    campos->addRow(QStringLiteral("Caminho"), linhaCaminho);
    Cliente->addLayout(campos);
    Cliente->addStretch(1);

    onCreate = [this] { FormCreate(); };
    onShow = [this] { FormShow(); };
    B_Localiza->OnClick = [this] { B_LocalizaClick(); };
    b_arquivo->OnClick = [this] { b_arquivoClick(); };
}

// The helper window was created without an owner, so nothing else frees it. Clearing the global
// afterwards keeps other code from reaching a deleted window.
TF_RelatorioExportar::~TF_RelatorioExportar()
{
    delete F_Print_Form5;
    F_Print_Form5 = nullptr;
}

void TF_RelatorioExportar::FormCreate()
{
    TF_Consult_Form5::FormCreate();
    F_Print_Form5 = erp::ui::create<TF_Print_Form5>(nullptr);
}

void TF_RelatorioExportar::FormShow()
{
    TF_Consult_Form5::FormShow();
    // The entry is found by its text, which must stay the same as in the constructor: findText
    // gives -1 for an unknown text, and that would leave the list with no selection.
    cxComboFormaExportar->setCurrentIndex(cxComboFormaExportar->findText(QStringLiteral("Excel")));
}

void TF_RelatorioExportar::B_LocalizaClick()
{
    TF_Consult_Form5::B_LocalizaClick();
    // The path is used as typed for Excel, while PDF gets the extension appended, so "vendas" is
    // written as "vendas.pdf". An empty path ends the save with the focus back on the box.
    const QString arquivo = caminho->text();
    if (arquivo.isEmpty()) {
        erp::ui::messageDlg(QStringLiteral("Não foi informado o caminho para salvar o arquivo. "
                                           "Por favor, verifique!"),
                            erp::ui::Icon::Information,
                            {erp::ui::Result::Ok});
        setActiveControl(caminho);
        return;
    }
    if (cxComboFormaExportar->currentText() == QStringLiteral("PDF")) {
        if (!ppRelatorio)
            return;
        // The row source exists only when the query is open; otherwise the report receives a null
        // source and prints without records. It is declared outside the condition so that it
        // outlives the export call using its address.
        std::optional<erp::report::QueryRowSource> dados;
        if (Q_Registro && Q_Registro->isActive())
            dados.emplace(*Q_Registro);
        F_Print_Form5->exportar_pdf(*ppRelatorio,
                                    arquivo + QStringLiteral(".pdf"),
                                    dados ? &*dados : nullptr);
    } else if (cxComboFormaExportar->currentText() == QStringLiteral("Excel")) {
        if (Q_Registro)
            F_Print_Form5->exportar_excel2(*Q_Registro, arquivo);
    }
}

void TF_RelatorioExportar::b_arquivoClick()
{
    erp::ui::FileDialogOptions opcoes;
    opcoes.defaultExtension = QStringLiteral("xlsx");
    opcoes.parent = this;
    const QString escolhido = erp::ui::dialogs().saveFileName(opcoes);
    // A cancelled dialog returns an empty text, and the path already in the box is then kept.
    if (!escolhido.isEmpty())
        caminho->setText(escolhido);
}

#pragma once

#include "report/Report.h"

#include <QObject>

namespace erp::db {
class Query;
} // namespace erp::db

/// The page every simple report of the framework starts from: A4 portrait with the company logo
/// and the title in the page header, and the system name, the print date and time and the page
/// number in the footer. Printed even when it has no records.
class TF_Relatorio_Default5 : public QObject
{
    Q_OBJECT
public:
    explicit TF_Relatorio_Default5(QObject *owner = nullptr);
    ~TF_Relatorio_Default5() override;

    /// The report; its bands and elements below belong to it.
    erp::report::Report QuickRep1;
    erp::report::Band *QRBand2; ///< page header
    erp::report::Image *QRImage1;
    erp::report::Label *QRLabel1;
    erp::report::Shape *QRShape2;
    erp::report::Band *QRBand4; ///< page footer
    erp::report::Label *QRLabel4;
    erp::report::Label *QRLabel5;
    erp::report::SystemField *QRSysData1;
    erp::report::Label *QRLabel6;
    erp::report::SystemField *QRSysData2;
    erp::report::Shape *ShapeRodape;
    /// Set once the logo was loaded into this report.
    int QRImage1Tag = 0;

    /// The records the report prints (not owned; nullptr: none).
    erp::db::Query *DataSet = nullptr;

    /// Loads the company's logo into `QRImage1` once per report, when the image is enabled;
    /// a missing logo prints none.
    void CarregaLogotipo();
    void QuickRep1BeforePrint();
    void QRBand2BeforePrint();

    /// The pages of the report over `DataSet` (the dataset is back on its record afterwards).
    erp::report::Document Documento();
    /// Shows the report in the preview, the whole page in view, modally.
    void Preview();
};

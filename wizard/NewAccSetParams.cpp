/*
 * Maps the wizard's chart choice to the template's `SubKind`, and proposes a tax rate for each
 * taxpayer kind.
 */
#include "wizard/NewAccSetParams.h"

int ChartSubKind(ChartChoice chart)
{
    switch (chart) {
    case ChartChoice::Chart2001:
        return 0;
    case ChartChoice::Chart2006:
        return 2;
    case ChartChoice::Chart2013:
        return 3;
    }
    return 3;
}

QString DefaultTaxRate(TaxpayerKind kind)
{
    return kind == TaxpayerKind::General ? QStringLiteral("17") : QStringLiteral("6");
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/xlsx_writer.h"
#include "fit/fit.h"
#include "i18n/lexicon.h"

// The sheet of a saved sweep workbook that holds the fit: the model, a row
// per element (value, uncertainty, unit, or the bound it stays under), the
// self-resonance, the residual and the number of points.
exporter::TTableSheet FitSheet(const fit::TFit& fit, const i18n::TLexicons& lexicons);

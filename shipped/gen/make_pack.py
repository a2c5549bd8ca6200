#!/usr/bin/env python3
"""Writes the generated template scripts from the chart lists and the report layouts.

Run by hand after changing a chart list or report_defs.py; the output is committed, so the
build needs no Python:

    python3 shipped/gen/make_pack.py

Outputs: shipped/sql/pack_charts.sql, shipped/sql/pack_reports.sql, shipped/sql/cashflow_items.sql
"""
import csv
import os

import report_defs as R

HERE = os.path.dirname(os.path.abspath(__file__))
SQL_DIR = os.path.join(HERE, '..', 'sql')

PROPERTY = {'资产': 1, '负债': 2, '共同': 3, '所有者权益': 4, '成本': 5, '损益': 6}

# The role of a subject does not depend on the chart: it is named by its 2001 code.
ROLES = {
    0: {'1131': 1131, '1151': 1151, '2121': 2121, '2131': 2131, '3131': 3131},
    # The 2004 small-enterprise system keeps prepayments in 应付账款 and advance receipts in
    # 应收账款: it has no accounts of its own for them.
    1: {'1131': 1131, '2121': 2121, '3131': 3131},
    2: {'1122': 1131, '1123': 1151, '2202': 2121, '2203': 2131, '4103': 3131},
    3: {'1122': 1131, '1123': 1151, '2202': 2121, '2203': 2131, '3103': 3131},
}

# Rows of the 2006 chart below level 1 that the template keeps (besides 其他货币资金):
# the sub-accounts a trading company posts to, so that the chart numbers its subjects as
# the seeding statements expect.
KIND2_SUBS = ('1012', '1511', '1604', '1605', '2211', '2221', '2501', '2502', '4002',
              '4104', '5001', '5401')
KIND2_PICK = {'4101': ('410101', '410102')}

# The 2013 standard lets a small enterprise add accounts; goods sent out on consignment
# get the 2006 account so the goods sub-groups can post them.
KIND3_EXTRA = [dict(code='1406', name='发出商品', level='1', parent_code='', direction='借',
                    category='资产', origin='convention', note='')]


def read_csv(name):
    with open(os.path.join(HERE, name), encoding='utf-8') as f:
        return list(csv.DictReader(f))


def template_code(code):
    """CSV codes grow by two digits a level; the template uses 4+3+3."""
    out = code[:4]
    rest = code[4:]
    while rest:
        out += '0' + rest[:2]
        rest = rest[2:]
    return out


def level1_of(code):
    return code[:4]


def chart_2001():
    rows = [r for r in read_csv('coa2001.csv') if r['in_keyid_set'] == 'Y']
    return rows


def chart_2004():
    return read_csv('coa2004.csv')


def chart_2006():
    rows = []
    for r in read_csv('coa2006.csv'):
        top = level1_of(r['code'])
        if r['level'] == '1':
            rows.append(r)
        elif top in KIND2_SUBS:
            rows.append(r)
        elif top in KIND2_PICK and r['code'] in KIND2_PICK[top]:
            rows.append(r)
    return rows


def chart_2013():
    rows = read_csv('coa2013.csv') + KIND3_EXTRA
    rows.sort(key=lambda r: r['code'])
    return rows


def name_path(rows_by_code, r):
    path = [r['name']]
    while r['parent_code']:
        r = rows_by_code[r['parent_code']]
        path.insert(0, r['name'])
    return tuple(path)


def number_in_code_order(rows):
    return {r['code']: i + 1 for i, r in enumerate(rows)}


def number_like(rows, model_rows, model_ids):
    """KeyIDs of the model chart for subjects of the same name path, fresh ones after."""
    model_by_code = {r['code']: r for r in model_rows}
    by_path = {name_path(model_by_code, r): model_ids[r['code']] for r in model_rows}
    by_code = {r['code']: r for r in rows}
    ids = {}
    fresh = max(model_ids.values())
    for r in rows:
        key = by_path.get(name_path(by_code, r))
        if key is None:
            fresh += 1
            key = fresh
        ids[r['code']] = key
    assert len(set(ids.values())) == len(ids)
    return ids


class Chart:
    def __init__(self, kind, rows, ids):
        self.kind = kind
        self.rows = rows
        self.ids = ids
        self.by_code = {r['code']: r for r in rows}
        parents = {r['parent_code'] for r in rows if r['parent_code']}
        self.leaf = {r['code']: r['code'] not in parents for r in rows}

    def key_of(self, csv_code):
        return self.ids[csv_code]

    def has(self, csv_code):
        return csv_code in self.by_code


def build_charts():
    c2001 = chart_2001()
    c2004 = chart_2004()
    c2006 = chart_2006()
    c2013 = chart_2013()
    ids2006 = number_in_code_order(c2006)
    charts = {
        0: Chart(0, c2001, number_in_code_order(c2001)),
        1: Chart(1, c2004, number_in_code_order(c2004)),
        2: Chart(2, c2006, ids2006),
        3: Chart(3, c2013, number_like(c2013, c2006, ids2006)),
    }
    check_keyids(charts)
    return charts


# KeyIDs that the seeding statements name, by chart kind.
KEYID_TARGETS = {
    0: {30: '1243', 33: '1261', 130: '3131', 149: '5101', 150: '5102', 153: '5301',
        154: '5401', 156: '5405', 157: '5501'},
    2: {36: '1405', 37: '1406', 171: '4103', 197: '6001', 202: '6051', 209: '6301',
        210: '6401', 211: '6402', 222: '6601'},
    3: {36: '1405', 37: '1406', 171: '3103', 197: '5001', 202: '5051', 209: '5301',
        210: '5401', 211: '5402', 222: '5601'},
}


def check_keyids(charts):
    for kind, targets in KEYID_TARGETS.items():
        for key, code in targets.items():
            got = charts[kind].key_of(code)
            assert got == key, (kind, code, got, key)


def q(text):
    return "'" + text.replace("'", "''") + "'"


def write_charts(charts, out):
    out.write('-- Preset charts of accounts, generated by gen/make_pack.py from the chart lists.\n')
    for kind in (0, 1, 2, 3):
        chart = charts[kind]
        out.write('\n-- %s: %d subjects\n' % (R.CHART_TITLES[kind], len(chart.rows)))
        for n, r in enumerate(chart.rows):
            code = r['code']
            hold = ROLES[kind].get(code, 0)
            out.write('insert into CW_SubTemp(KeyID, Code, Name, BoDebit, BoEnd, Property, HoldSub, '
                      'BoPLSub, SubKind) values(%d, %s, %s, %d, %d, %d, %d, %d, %d)\n' % (
                          chart.key_of(code), q(template_code(code)), q(r['name']),
                          1 if r['direction'] == '借' else 0, 1 if chart.leaf[code] else 0,
                          PROPERTY[r['category']], hold, 1 if r['category'] == '损益' else 0, kind))
            if n % 50 == 49:
                out.write('GO\n')
        out.write('GO\n')


# ---- reports --------------------------------------------------------------------------

def parse_term(term):
    """'-1231:D' -> (subtract, code, dctag)."""
    minus = term.startswith('-')
    term = term.lstrip('+-')
    dc = 0
    if ':' in term:
        term, side = term.split(':')
        dc = {'D': 1, 'C': 2}[side]
    return minus, term, dc


def key_base(rpt_type):
    return rpt_type * 1000


class ReportWriter:
    def __init__(self, out, charts):
        self.out = out
        self.charts = charts

    def subject_ref(self, kind, code):
        chart = self.charts[kind]
        assert chart.has(code), (kind, code)
        if kind != 3:
            assert len(code) == 4, ('detail rows of this chart name level-1 subjects', kind, code)
        return chart.key_of(code), template_code(code)

    def lines(self, kind, rpt_type, lines):
        keys = {}
        for seq, line in enumerate(lines, start=1):
            keys[line[0]] = (key_base(rpt_type) + seq, seq)
        return keys

    def balance_sheet(self, kind, lines):
        keys = self.lines(kind, 1, lines)
        w = self.out.write
        w('\n-- %s, kind %d\n' % (R.REPORT_TITLES[1], kind))
        for seq, (key, name, row_no, lr, layout) in enumerate(lines, start=1):
            keyid = keys[key][0]
            calc = calc_kind(layout)
            w('insert into CW_BSheet(KeyID, RptTypeID, SequNo, OrderNo, Name, RowNo, LRTag, CalcKind, SubKind) '
              'values(%d, 1, %d, %d, %s, %d, %d, %d, %d)\n' % (keyid, seq, seq, q(name), row_no, lr, calc, kind))
            for sec, term in enumerate(layout[1] if layout else [], start=1):
                minus, ref, dc = parse_term(term)
                if calc == 1:
                    sub_id, sub_code = self.subject_ref(kind, ref)
                    w('insert into CW_BSheetS(KeyID, SecID, SubID, SubCode, SequNo, ZJTag, DCTag, SubKind) '
                      'values(%d, %d, %d, %s, 0, %d, %d, %d)\n' % (keyid, sec, sub_id, q(sub_code), minus, dc, kind))
                else:
                    w('insert into CW_BSheetS(KeyID, SecID, SubID, SubCode, SequNo, ZJTag, DCTag, SubKind) '
                      'values(%d, %d, null, null, %d, %d, 0, %d)\n' % (keyid, sec, keys[ref][1], minus, kind))
        w('GO\n')

    def sheet(self, kind, rpt_type, lines):
        keys = self.lines(kind, rpt_type, lines)
        w = self.out.write
        w('\n-- %s, kind %d\n' % (R.REPORT_TITLES[rpt_type], kind))
        for seq, (key, name, row_no, lr, layout) in enumerate(lines, start=1):
            keyid = keys[key][0]
            calc = calc_kind(layout)
            w('insert into CW_Sheet(KeyID, RptTypeID, Name, SequNo, OrderNo, RowNo, LRTag, CalcKind, FixValue, SubKind) '
              'values(%d, %d, %s, %d, %d, %d, %d, %d, 0, %d)\n' % (keyid, rpt_type, q(name), seq, seq, row_no, lr, calc, kind))
            if not layout:
                continue
            if calc == 3:
                for sec, item in enumerate(layout[1], start=1):
                    minus = item < 0
                    item = abs(item)
                    w('insert into CW_SheetC(KeyID, SecID, ZJTag, CashFlowID, SequNo, FixValue, IOTag, SubKind) '
                      'values(%d, %d, %d, %d, %d, 0, %d, %d)\n' % (keyid, sec, minus, item, sec, R.CASH_ITEMS[item - 1][2], kind))
                continue
            fd_type = layout[2] if len(layout) > 2 else 5
            for sec, term in enumerate(layout[1], start=1):
                minus, ref, _ = parse_term(term)
                if calc == 1:
                    sub_id, sub_code = self.subject_ref(kind, ref)
                    w('insert into CW_SheetS(KeyID, SecID, YMTag, ZJTag, FDTypeID, SubID, SubCode, SequNo, FixValue, SubKind) '
                      'values(%d, %d, 0, %d, %d, %d, %s, 0, 0, %d)\n' % (keyid, sec, minus, fd_type, sub_id, q(sub_code), kind))
                else:
                    w('insert into CW_SheetS(KeyID, SecID, YMTag, ZJTag, FDTypeID, SubID, SubCode, SequNo, FixValue, SubKind) '
                      'values(%d, %d, 0, %d, 0, null, null, %d, 0, %d)\n' % (keyid, sec, minus, keys[ref][1], kind))
        w('GO\n')


def calc_kind(layout):
    if not layout:
        return 0
    return {'S': 1, 'L': 2, 'C': 3}[layout[0]]


def write_reports(charts, out):
    out.write('-- Report definitions, generated by gen/make_pack.py from gen/report_defs.py.\n')
    w = ReportWriter(out, charts)
    for kind in (0, 2, 3):
        w.balance_sheet(kind, R.BALANCE_SHEETS[kind])
        w.sheet(kind, 101, R.INCOME_STATEMENTS[kind])
        w.sheet(kind, 401, R.CASH_FLOWS[kind])


def write_cash_items(out):
    out.write('-- Cash-flow items, generated by gen/make_pack.py; the cash-flow report lines of every\n'
              '-- chart refer to them by KeyID.\n')
    for n, (code, name, io, flow_class) in enumerate(R.CASH_ITEMS, start=1):
        out.write('insert into CW_CashFlow(KeyID, Code, Name, FlowClass, IOTag, Closed) '
                  'values(%d, %s, %s, %d, %d, 0)\n' % (n, q(code), q(name), flow_class, io))
    out.write('GO\n')


def main():
    charts = build_charts()
    with open(os.path.join(SQL_DIR, 'pack_charts.sql'), 'w', encoding='utf-8', newline='\n') as out:
        write_charts(charts, out)
    with open(os.path.join(SQL_DIR, 'pack_reports.sql'), 'w', encoding='utf-8', newline='\n') as out:
        write_reports(charts, out)
    with open(os.path.join(SQL_DIR, 'cashflow_items.sql'), 'w', encoding='utf-8', newline='\n') as out:
        write_cash_items(out)
    for kind, chart in charts.items():
        print('kind %d: %d subjects' % (kind, len(chart.rows)))


if __name__ == '__main__':
    main()

#!/usr/bin/env python3
"""Writes shipped/sql/pack_presets.sql: the template's privileges, bill types with their
posting rules, bill entry layouts, dictionaries and print templates.

    python3 shipped/gen/make_presets.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'sql', 'pack_presets.sql')

BROWSE, ADD, EDIT, DELETE, AUDIT, PRINT = 1, 2, 4, 8, 16, 32
BILL_MASK = BROWSE | ADD | EDIT | DELETE | AUDIT | PRINT
DATA_MASK = BROWSE | ADD | EDIT | DELETE | PRINT
QUERY_MASK = BROWSE | PRINT
RUN_MASK = BROWSE

# (code, name, [(name, action, mask)])
PRIVILEGES = [
    ('01', '基础资料', [
        ('往来单位', 'actTrader', DATA_MASK),
        ('商品资料', 'actGoods', DATA_MASK),
        ('商品类别与组合', 'actGoodsType', DATA_MASK),
        ('仓库', 'actStore', DATA_MASK),
        ('部门', 'actDept', DATA_MASK),
        ('职员', 'actEmp', DATA_MASK),
        ('资金账户', 'actAccount', DATA_MASK),
        ('银行', 'actBank', DATA_MASK),
        ('结算方式', 'actSettle', DATA_MASK),
        ('地区', 'actArea', DATA_MASK),
        ('品牌', 'actBrand', DATA_MASK),
        ('收支项目', 'actItem', DATA_MASK),
        ('出入库类型', 'actIOType', DATA_MASK),
        ('核算项目', 'actObject', DATA_MASK),
        ('常用摘要', 'actBrief', DATA_MASK),
        ('数据字典', 'actDict', DATA_MASK),
    ]),
    ('02', '采购管理', [
        ('采购订单', 'actPurOrder', BILL_MASK),
        ('采购入库单', 'actPurIn', BILL_MASK),
        ('采购退货单', 'actPurReturn', BILL_MASK),
        ('采购统计', 'actPurReport', QUERY_MASK),
    ]),
    ('03', '销售管理', [
        ('销售订单', 'actSaleOrder', BILL_MASK),
        ('销售出库单', 'actSaleOut', BILL_MASK),
        ('销售退货单', 'actSaleReturn', BILL_MASK),
        ('委托代销发货单', 'actConsignOut', BILL_MASK),
        ('委托代销结算单', 'actConsignSettle', BILL_MASK),
        ('销售统计', 'actSaleReport', QUERY_MASK),
        ('查看进价与毛利', 'actViewCost', RUN_MASK),
    ]),
    ('04', '库存管理', [
        ('期初库存', 'actGoodsInit', DATA_MASK),
        ('库存调拨单', 'actTransfer', BILL_MASK),
        ('其他入库单', 'actOtherIn', BILL_MASK),
        ('其他出库单', 'actOtherOut', BILL_MASK),
        ('库存盘点单', 'actStockCheck', BILL_MASK),
        ('库存查询', 'actStockQuery', QUERY_MASK),
        ('出库成本计算', 'actCostCalc', RUN_MASK),
    ]),
    ('05', '资金管理', [
        ('往来期初', 'actTraderInit', DATA_MASK),
        ('收款单', 'actReceipt', BILL_MASK),
        ('付款单', 'actPayment', BILL_MASK),
        ('费用支出单', 'actExpense', BILL_MASK),
        ('其他收入单', 'actOtherIncome', BILL_MASK),
        ('资金转账单', 'actFundTransfer', BILL_MASK),
        ('应收应付查询', 'actArAp', QUERY_MASK),
        ('资金查询', 'actFundQuery', QUERY_MASK),
    ]),
    ('06', '账务处理', [
        ('会计科目', 'actSubject', DATA_MASK),
        ('科目期初余额', 'actSubInit', DATA_MASK),
        ('凭证字', 'actVouWord', DATA_MASK),
        ('凭证录入', 'actVoucher', DATA_MASK),
        ('凭证审核', 'actVouAudit', AUDIT | BROWSE),
        ('凭证记账', 'actVouPost', RUN_MASK),
        ('业务单据生成凭证', 'actBillToVou', RUN_MASK),
        ('期末结转', 'actPeriodClose', RUN_MASK),
        ('账簿查询', 'actLedger', QUERY_MASK),
        ('月末结账', 'actMonthEnd', RUN_MASK),
    ]),
    ('07', '财务报表', [
        ('资产负债表', 'actBSheet', QUERY_MASK),
        ('利润表', 'actPLSheet', QUERY_MASK),
        ('现金流量表', 'actCashSheet', QUERY_MASK),
        ('报表定义', 'actSheetDefine', DATA_MASK),
    ]),
    ('08', '系统管理', [
        ('操作员与权限', 'actOperator', DATA_MASK),
        ('账套选项', 'actOptions', EDIT | BROWSE),
        ('单据格式', 'actBillForm', EDIT | BROWSE),
        ('打印模板', 'actTempFile', EDIT | BROWSE | PRINT),
        ('年度结转', 'actYearEnd', RUN_MASK),
    ]),
]

# BillClass 1 purchase, 2 sales, 3 stock, 4 funds; IOTag 0 no stock movement, 1 stock in,
# 2 stock out, 3 both. Posting rules: (D/C, subject source, amount source).
# Subject sources: CH/SR/CB/WT/TZ the goods sub-group's subjects, TRAD the partner's
# receivable or payable, ACC the cash or bank account's subject (ACCIN/ACCOUT of a
# transfer), VATIN/VATOUT input and output VAT, ITEM the receipt or expense item's subject,
# IO the in/out type's subject. Amounts: AMT net of tax, TAX, TOTAL with tax, COST stock cost.
BILL_TYPES = [
    ('0101', '采购订单', 1, 0, 'CD', 0, []),
    ('0102', '采购入库单', 1, 1, 'CR', 1, [('D', 'CH', 'AMT'), ('D', 'VATIN', 'TAX'), ('C', 'TRAD', 'TOTAL')]),
    ('0103', '采购退货单', 1, 2, 'CT', 1, [('D', 'TRAD', 'TOTAL'), ('C', 'CH', 'AMT'), ('C', 'VATIN', 'TAX')]),
    ('0201', '销售订单', 2, 0, 'XD', 0, []),
    ('0202', '销售出库单', 2, 2, 'XC', 1, [('D', 'TRAD', 'TOTAL'), ('C', 'SR', 'AMT'), ('C', 'VATOUT', 'TAX'),
                                        ('D', 'CB', 'COST'), ('C', 'CH', 'COST')]),
    ('0203', '销售退货单', 2, 1, 'XT', 1, [('C', 'TRAD', 'TOTAL'), ('D', 'SR', 'AMT'), ('D', 'VATOUT', 'TAX'),
                                        ('C', 'CB', 'COST'), ('D', 'CH', 'COST')]),
    ('0204', '委托代销发货单', 2, 2, 'WF', 1, [('D', 'WT', 'COST'), ('C', 'CH', 'COST')]),
    ('0205', '委托代销结算单', 2, 0, 'WJ', 1, [('D', 'TRAD', 'TOTAL'), ('C', 'SR', 'AMT'), ('C', 'VATOUT', 'TAX'),
                                          ('D', 'CB', 'COST'), ('C', 'WT', 'COST')]),
    ('0301', '库存调拨单', 3, 3, 'DB', 0, []),
    ('0302', '其他入库单', 3, 1, 'QR', 1, [('D', 'CH', 'COST'), ('C', 'IO', 'COST')]),
    ('0303', '其他出库单', 3, 2, 'QC', 1, [('D', 'IO', 'COST'), ('C', 'CH', 'COST')]),
    ('0304', '库存盘点单', 3, 3, 'PD', 1, [('D', 'CH', 'COST'), ('C', 'TZ', 'COST')]),
    ('0401', '收款单', 4, 0, 'SK', 1, [('D', 'ACC', 'TOTAL'), ('C', 'TRAD', 'TOTAL')]),
    ('0402', '付款单', 4, 0, 'FK', 1, [('D', 'TRAD', 'TOTAL'), ('C', 'ACC', 'TOTAL')]),
    ('0403', '费用支出单', 4, 0, 'FY', 1, [('D', 'ITEM', 'AMT'), ('D', 'VATIN', 'TAX'), ('C', 'ACC', 'TOTAL')]),
    ('0404', '其他收入单', 4, 0, 'QS', 1, [('D', 'ACC', 'TOTAL'), ('C', 'ITEM', 'AMT'), ('C', 'VATOUT', 'TAX')]),
    ('0405', '资金转账单', 4, 0, 'ZZ', 1, [('D', 'ACCIN', 'TOTAL'), ('C', 'ACCOUT', 'TOTAL')]),
]

# Entry layouts. A control: (field, title, type, width); CtrlType 0 edit, 1 lookup,
# 2 date, 3 number; FieldType 0 text, 1 key, 2 money, 3 date, 4 quantity or price.
EDIT_, LOOKUP, DATE, NUMBER = 0, 1, 2, 3
F_TEXT, F_KEY, F_MONEY, F_DATE, F_QTY = 0, 1, 2, 3, 4

BILL_NO = ('BillNo', '单据编号', EDIT_, F_TEXT, 120, True)
BILL_DATE = ('BillDate', '单据日期', DATE, F_DATE, 100, True)
TRADER = ('TraderID', '往来单位', LOOKUP, F_KEY, 200, True)
STORE = ('StoreID', '仓库', LOOKUP, F_KEY, 120, True)
IN_STORE = ('InStoreID', '调入仓库', LOOKUP, F_KEY, 120, True)
OUT_STORE = ('OutStoreID', '调出仓库', LOOKUP, F_KEY, 120, True)
EMP = ('EmpID', '经手人', LOOKUP, F_KEY, 100, False)
DEPT = ('DeptID', '部门', LOOKUP, F_KEY, 100, False)
SETTLE = ('SettleID', '结算方式', LOOKUP, F_KEY, 100, False)
ACCOUNT = ('AccountID', '资金账户', LOOKUP, F_KEY, 150, True)
IN_ACCOUNT = ('InAccountID', '转入账户', LOOKUP, F_KEY, 150, True)
OUT_ACCOUNT = ('OutAccountID', '转出账户', LOOKUP, F_KEY, 150, True)
IO_TYPE = ('IOTypeID', '出入库类型', LOOKUP, F_KEY, 120, True)
DELIVERY = ('DeliveryDate', '交货日期', DATE, F_DATE, 100, False)
INVOICE = ('InvoiceType', '发票类型', LOOKUP, F_TEXT, 120, False)
INVOICE_NO = ('InvoiceNo', '发票号码', EDIT_, F_TEXT, 120, False)
BRIEF = ('Brief', '摘要', EDIT_, F_TEXT, 300, False)

GOODS_CODE = ('GoodsCode', '商品编码', LOOKUP, F_TEXT, 90, True)
GOODS_NAME = ('GoodsName', '商品名称', EDIT_, F_TEXT, 160, False)
GOODS_MODEL = ('Spec', '规格型号', EDIT_, F_TEXT, 100, False)
UNIT = ('Unit', '单位', EDIT_, F_TEXT, 50, False)
QTY = ('Qty', '数量', NUMBER, F_QTY, 70, True)
PRICE = ('Price', '单价', NUMBER, F_QTY, 80, False)
AMOUNT = ('Amount', '金额', NUMBER, F_MONEY, 90, False)
TAX_RATE = ('TaxRate', '税率(%)', NUMBER, F_QTY, 60, False)
TAX_AMT = ('TaxAmt', '税额', NUMBER, F_MONEY, 80, False)
TOTAL = ('TotalAmt', '价税合计', NUMBER, F_MONEY, 100, False)
BOOK_QTY = ('BookQty', '账面数量', NUMBER, F_QTY, 80, False)
CHECK_QTY = ('CheckQty', '实盘数量', NUMBER, F_QTY, 80, True)
COST = ('CostPrice', '成本单价', NUMBER, F_QTY, 80, False)
ROW_REMARK = ('Remark', '备注', EDIT_, F_TEXT, 120, False)
ITEM = ('ItemID', '收支项目', LOOKUP, F_KEY, 140, True)
BILL_REF = ('RefBillNo', '源单编号', EDIT_, F_TEXT, 120, False)

MAKER = ('MakerID', '制单人', LOOKUP, F_KEY, 100, False)
AUDITOR = ('AuditorID', '审核人', LOOKUP, F_KEY, 100, False)

TRADE_ROWS = [GOODS_CODE, GOODS_NAME, GOODS_MODEL, UNIT, QTY, PRICE, AMOUNT, TAX_RATE, TAX_AMT, TOTAL, ROW_REMARK]
STOCK_ROWS = [GOODS_CODE, GOODS_NAME, GOODS_MODEL, UNIT, QTY, COST, AMOUNT, ROW_REMARK]
FUND_ROWS = [ITEM, AMOUNT, TAX_AMT, TOTAL, ROW_REMARK]
SETTLE_ROWS = [BILL_REF, AMOUNT, ROW_REMARK]

LAYOUTS = {
    '0101': ([BILL_NO, BILL_DATE, TRADER, DELIVERY, EMP, DEPT, SETTLE, BRIEF], TRADE_ROWS),
    '0102': ([BILL_NO, BILL_DATE, TRADER, STORE, EMP, DEPT, INVOICE, INVOICE_NO, BRIEF], TRADE_ROWS),
    '0103': ([BILL_NO, BILL_DATE, TRADER, STORE, EMP, DEPT, INVOICE, BRIEF], TRADE_ROWS),
    '0201': ([BILL_NO, BILL_DATE, TRADER, DELIVERY, EMP, DEPT, SETTLE, BRIEF], TRADE_ROWS),
    '0202': ([BILL_NO, BILL_DATE, TRADER, STORE, EMP, DEPT, INVOICE, INVOICE_NO, BRIEF], TRADE_ROWS),
    '0203': ([BILL_NO, BILL_DATE, TRADER, STORE, EMP, DEPT, INVOICE, BRIEF], TRADE_ROWS),
    '0204': ([BILL_NO, BILL_DATE, TRADER, STORE, EMP, DEPT, BRIEF], TRADE_ROWS),
    '0205': ([BILL_NO, BILL_DATE, TRADER, EMP, DEPT, INVOICE, INVOICE_NO, BRIEF], TRADE_ROWS),
    '0301': ([BILL_NO, BILL_DATE, OUT_STORE, IN_STORE, EMP, BRIEF], STOCK_ROWS),
    '0302': ([BILL_NO, BILL_DATE, STORE, IO_TYPE, EMP, DEPT, BRIEF], STOCK_ROWS),
    '0303': ([BILL_NO, BILL_DATE, STORE, IO_TYPE, EMP, DEPT, BRIEF], STOCK_ROWS),
    '0304': ([BILL_NO, BILL_DATE, STORE, EMP, BRIEF], [GOODS_CODE, GOODS_NAME, GOODS_MODEL, UNIT, BOOK_QTY,
                                                        CHECK_QTY, COST, AMOUNT, ROW_REMARK]),
    '0401': ([BILL_NO, BILL_DATE, TRADER, ACCOUNT, SETTLE, EMP, BRIEF], SETTLE_ROWS),
    '0402': ([BILL_NO, BILL_DATE, TRADER, ACCOUNT, SETTLE, EMP, BRIEF], SETTLE_ROWS),
    '0403': ([BILL_NO, BILL_DATE, ACCOUNT, SETTLE, EMP, DEPT, BRIEF], FUND_ROWS),
    '0404': ([BILL_NO, BILL_DATE, ACCOUNT, SETTLE, EMP, DEPT, BRIEF], FUND_ROWS),
    '0405': ([BILL_NO, BILL_DATE, OUT_ACCOUNT, IN_ACCOUNT, SETTLE, EMP, BRIEF], [AMOUNT, ROW_REMARK]),
}

DICTIONARIES = [
    ('01', '计量单位', ['个', '件', '只', '台', '套', '箱', '包', '盒', '瓶', '袋', '桶', '千克', '吨', '米',
                    '卷', '张', '本', '双', '打', '令']),
    ('02', '付款条件', ['现款现货', '货到付款', '款到发货', '月结30天', '月结60天', '预付30%余款货到付清']),
    ('03', '发票类型', ['增值税专用发票', '增值税普通发票', '收据', '不开票']),
    ('04', '运输方式', ['客户自提', '送货上门', '快递', '物流托运', '铁路', '空运']),
    ('05', '客户等级', ['重点客户', '普通客户', '潜在客户']),
    ('06', '价格等级', ['零售价', '批发价', '会员价', '最低售价']),
    ('07', '职务', ['总经理', '部门经理', '会计', '出纳', '业务员', '采购员', '仓管员', '司机']),
    ('08', '退货原因', ['质量问题', '规格不符', '数量差错', '运输损坏', '客户取消']),
]


def q(text):
    return "'" + text.replace("'", "''") + "'"


def write_privileges(w):
    w('-- Privilege groups and privileges.\n')
    priv_key = 0
    for grp_key, (code, name, privs) in enumerate(PRIVILEGES, start=1):
        w('insert into T_PrivGrp(KeyID, Code, Name, Remark, ParentID) values(%d, %s, %s, null, 0)\n'
          % (grp_key, q(code), q(name)))
        for n, (pname, action, mask) in enumerate(privs, start=1):
            priv_key += 1
            w('insert into T_Priv(KeyID, Code, Name, PrivGrpID, ActionName, PrivMask, Remark, UserNo) '
              'values(%d, %s, %s, %d, %s, %d, null, 0)\n' % (priv_key, q('%s%02d' % (code, n)), q(pname),
                                                         grp_key, q(action), mask))
    w('GO\n')


def write_bill_types(w):
    w('\n-- Bill types and how each is posted to the ledger.\n')
    rule_key = 0
    for key, (code, name, cls, io, prefix, make_vou, rules) in enumerate(BILL_TYPES, start=1):
        w('insert into T_BillType(KeyID, Code, Name, BillClass, IOTag, Prefix, BoAudit, BoMakeVou, OrderNo, '
          'Closed, Remark) values(%d, %s, %s, %d, %d, %s, 1, %d, %d, 0, null)\n'
          % (key, q(code), q(name), cls, io, q(prefix), make_vou, key))
        for n, (dc, sub, amt) in enumerate(rules, start=1):
            rule_key += 1
            w('insert into T_BillTypeS(KeyID, BillTypeID, OrderNo, DCTag, SubSource, AmtSource, Brief) '
              'values(%d, %d, %d, %d, %s, %s, %s)\n' % (rule_key, key, n, 0 if dc == 'D' else 1, q(sub), q(amt), q(name)))
    w('GO\n')


def write_bill_forms(w):
    w('\n-- Default entry layouts, one per bill type.\n')
    for key, (code, name, *_rest) in enumerate(BILL_TYPES, start=1):
        head, rows = LAYOUTS[code]
        w('insert into RK_BillForm(KeyID, BillType, BillName, ColCount, CtrlLeft, CtrlTop, RowSpacing, '
          'ColSpacing, CtrlWidth, BoDefault, LayoutName, FormName, FrozenCols) '
          'values(%d, %d, %s, 3, 8, 8, 6, 12, 150, 1, %s, %s, 2)\n'
          % (key, key, q(name), q('默认格式'), q('TBill%sForm' % code)))
        ctrl = 0
        for pos, ctrls in ((0, head), (1, rows), (2, [MAKER, AUDITOR])):
            for n, (field, title, ctype, ftype, width, must) in enumerate(ctrls):
                ctrl += 1
                row_no, col_no = (n // 3, n % 3) if pos != 1 else (0, n)
                state = 1 if pos == 2 or field in ('GoodsName', 'Spec', 'Unit', 'BookQty') else 0
                w('insert into RK_BillFormS(KeyID, CtrlNo, CtrlPos, OrderNo, CtrlType, CtrlState, FieldType, '
                  'FieldName, DefTitle, UDTitle, RowNo, ColNo, DefWidth, UDWidth, DefVisible, BoVisible, '
                  'MustVisible, BoNotNull) values(%d, %d, %d, %d, %d, %d, %d, %s, %s, %s, %d, %d, %d, %d, 1, 1, %d, %d)\n'
                  % (key, ctrl, pos, n + 1, ctype, state, ftype, q(field), q(title), q(title), row_no, col_no,
                     width, width, 1 if must else 0, 1 if must else 0))
        w('GO\n')


def write_dictionaries(w):
    w('\n-- Dictionaries.\n')
    entry_key = 0
    for type_key, (code, name, entries) in enumerate(DICTIONARIES, start=1):
        w('insert into T_DictType(KeyID, Code, Name, BoSystem, Remark) values(%d, %s, %s, 1, null)\n'
          % (type_key, q(code), q(name)))
        for n, entry in enumerate(entries, start=1):
            entry_key += 1
            w('insert into T_Dict(KeyID, DictTypeID, Code, Name, OrderNo, Closed, Remark) '
              'values(%d, %d, %s, %s, %d, 0, null)\n' % (entry_key, type_key, q('%02d' % n), q(entry), n))
    w('GO\n')


def print_template(name, head, rows):
    """A print layout in the plain text form the clients' report designer loads."""
    lines = ['[Page]', 'Paper=A4', 'Orientation=Landscape', 'Margins=15,10,15,10', '',
             '[Title]', 'Text=%s' % name, 'Font=黑体,16,Bold', '', '[Header]']
    lines += ['%s=%s' % (f[0], f[1]) for f in head]
    lines += ['', '[Detail]']
    lines += ['%s=%s,%d' % (f[0], f[1], f[4]) for f in rows]
    lines += ['', '[Footer]', 'Total=合计', 'MakerID=制单人', 'AuditorID=审核人', 'Signature=签收人', '']
    return '\r\n'.join(lines).encode('utf-8')


def write_temp_files(w):
    w('\n-- Print templates of the bills.\n')
    for key, (code, name, *_rest) in enumerate(BILL_TYPES, start=1):
        head, rows = LAYOUTS[code]
        data = print_template(name, head, rows)
        w('insert into T_TempFile(KeyID, TypeName, TempName, TempFile, Remark, Version, EditDate) '
          'values(%d, %s, %s, 0x%s, %s, %s, %s)\n'
          % (key, q(name), q(name + '(标准格式)'), data.hex().upper(), q('A4横向'), q('1.0'), "cast('20140101' as datetime)"))
    w('GO\n')


def main():
    with open(OUT, 'w', encoding='utf-8', newline='\n') as f:
        f.write('-- Template presets, generated by gen/make_presets.py.\n')
        write_privileges(f.write)
        write_bill_types(f.write)
        write_bill_forms(f.write)
        write_dictionaries(f.write)
        write_temp_files(f.write)


if __name__ == '__main__':
    main()

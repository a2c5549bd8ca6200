#!/usr/bin/env python3
"""Writes scripts/NewAccSet.sql, the wizard's script library, with CR LF line ends.

The sections are given line by line below; the file is committed, so the build needs no
Python:    python3 shipped/gen/make_library.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', '..', 'scripts', 'NewAccSet.sql')

HEADER = [
    "-- Seeding scripts of the new account-set wizard. Each section stands between its two",
    "-- marker lines; \"##Name\" placeholders are filled in before a section is sent.",
    "",
]

CREATE_ACC_SET = [
    "use master",
    "restore database [##DBName]",
    "from disk = '##MDKFile'",
    "with move 'QMXSMTemp' to '##MDFFile',",
    "     move 'QMXSMTemp_Log' to '##LDFFile', Replace",
    "",
    "use master",
    "alter Database [##DBName]",
    "modify file (name=[QMXSMTemp],NewName=[##DBName])",
    "",
    "use master",
    "alter Database [##DBName]",
    "modify file (name=[QMXSMTemp_log],NewName=[##DBName_log])",
    "",
    "use QMXSMAccList",
]

SUBJECT_AB = [
    "delete from CW_Subject",
    "delete from CW_SubLen",
    "insert into CW_Subject(KeyID, Code, Name, MoneyID, BoDebit, BoEnd, Property, HoldSub, Grade,",
    "  BoWaibi, BoSign, BoFlow, BoDept, BoEmp, BoObject, BoTrader, BoGoods, BoQty, Closed,",
    "  BoPLSub, BoOften)",
    "select KeyID,",
    "  substring(Code,1,4)+",
    "  (case when ##Lev2<=3 then substring(Code,5+3-##Lev2,##Lev2)",
    "        else (case when len(Code)>4 then replicate('0',##Lev2-3) else '' end)+",
    "             substring(Code,5,3)",
    "   end)+",
    "  (case when ##Lev3<=3 then substring(Code,8+3-##Lev3,##Lev3)",
    "        else (case when len(Code)>7 then replicate('0',##Lev3-3) else '' end)+",
    "             substring(Code,8,3)",
    "   end) as Code,",
    "  Name, 1, BoDebit, BoEnd, Property, HoldSub,",
    "  (case when len(Code)=4 then 1 when len(Code)=7 then 2 else 3 end) as Grade,",
    "  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BoPLSub, 0",
    "from QMXSMPack..CW_SubTemp",
    "where SubKind=##SubKind",
]

SUBJECT_CD = [
    "delete from CW_Subject",
    "delete from CW_SubLen",
    "insert into CW_SubType(KeyID, Code, Name, Closed)",
    "select KeyID, Code, Name, Closed",
    "from [##DBName]..CW_SubType",
    ";",
    "insert into CW_Subject(",
    "  KeyID, Code, HelpCode, Name, SubTypeID, BoDebit, BoEnd, BoWaibi, MoneyID,",
    "  BoSign, BoFlow, BoDept, BoEmp, BoObject, BoTrader, BoGoods, BoQty,",
    "  Measure, Property, HoldSub, Grade, Closed, BoPLSub, BoOften)",
    "select",
    "  KeyID, Code, HelpCode, Name, SubTypeID, BoDebit, BoEnd, BoWaibi, MoneyID,",
    "  BoSign, BoFlow, BoDept, BoEmp, BoObject, BoTrader, BoGoods, BoQty,",
    "  Measure, Property, HoldSub, Grade, Closed, BoPLSub, BoOften",
    "from [##DBName]..CW_Subject",
    ";",
    "insert into CW_SubLen(KeyID,SubLen1,SubLen2,SubLen3,SubLen4,SubLen5,SubLen6)",
    "select KeyID,SubLen1,SubLen2,SubLen3,SubLen4,SubLen5,SubLen6",
    "from [##DBName]..CW_SubLen",
    ";",
]
for n in range(1, 7):
    SUBJECT_CD += [
        "update T_Options set TxtValue=(select TxtValue",
        "  from [##DBName]..T_Options where Name='SubGrade%d')" % n,
        "where Name='SubGrade%d'" % n,
    ]
SUBJECT_CD += [
    ";",
    "if not exists (select 1 from CW_Subject where HoldSub=1131)",
    "begin",
    "  if exists (select 1 from CW_Subject where HoldSub=3131 and KeyID=130)",
    "  begin",
    "    update CW_Subject set HoldSub=B.HoldSub",
    "    from CW_Subject A",
    "    inner join QMXSMPack..CW_SubTemp B on B.KeyID=A.KeyID",
    "    where B.HoldSub>0 and B.SubKind=0 and A.HoldSub<>B.HoldSub",
    "  end",
    "  if exists (select 1 from CW_Subject where HoldSub=3131 and KeyID=171)",
    "  begin",
    "    update CW_Subject set HoldSub=B.HoldSub",
    "    from CW_Subject A",
    "    inner join QMXSMPack..CW_SubTemp B on B.KeyID=A.KeyID",
    "    where B.HoldSub>0 and B.SubKind=2 and A.HoldSub<>B.HoldSub",
    "  end",
    "end",
    ";",
]


def report_by_code(kind_main, kind_cash):
    """Sections A and C: detail rows find their subject by code."""
    def detail(table, head, cols_ins, cols_sel_a, cols_sel_b, kind, rpt):
        return [
            "insert into %s(%s)" % (table, cols_ins),
            cols_sel_a,
            "  (case when A.SubCode is not null then S.KeyID else null end) as SubID,",
            cols_sel_b,
            "from QMXSMPack..%s A" % table,
            "left join CW_Subject S on S.Code=A.SubCode",
            "where A.SubKind=%d and" % kind,
            "  A.KeyID in (select KeyID from QMXSMPack..%s where SubKind=%d and RptTypeID=%d)" % (head, kind, rpt),
        ]
    return (sheet_heads_b(kind_main)
            + [""] + detail("CW_BSheetS", "CW_BSheet", "KeyID, SecID, SubID, SequNo, ZJTag, DCTag",
                            "select A.KeyID, SecID,", "  SequNo, ZJTag, DCTag", kind_main, 1)
            + [""] + sheet_heads(kind_main, 101)
            + [""] + detail("CW_SheetS", "CW_Sheet", "KeyID,SecID,YMTag,ZJTag,FDTypeID,SubID,SequNo,FixValue",
                            "select A.KeyID,SecID,YMTag,ZJTag,FDTypeID,", "  SequNo,FixValue", kind_main, 101)
            + [""] + sheet_heads(kind_cash, 401)
            + [""] + detail("CW_SheetS", "CW_Sheet", "KeyID,SecID,YMTag,ZJTag,FDTypeID,SubID,SequNo,FixValue",
                            "select A.KeyID,SecID,YMTag,ZJTag,FDTypeID,", "  SequNo,FixValue", kind_cash, 401)
            + [""] + cash_rows(kind_cash))


def sheet_heads_b(kind):
    return [
        "insert into CW_BSheet(KeyID, RptTypeID, SequNo, OrderNo, Name, RowNo, LRTag, CalcKind)",
        "select KeyID, RptTypeID, SequNo, OrderNo, Name, RowNo, LRTag, CalcKind",
        "from QMXSMPack..CW_BSheet",
        "where SubKind=%d and RptTypeID=1" % kind,
    ]


def sheet_heads(kind, rpt):
    return [
        "insert into CW_Sheet(KeyID,RptTypeID,Name,SequNo,OrderNo,RowNo,LRTag,CalcKind,FixValue)",
        "select KeyID,RptTypeID,Name,SequNo,OrderNo,RowNo,LRTag,CalcKind,FixValue",
        "from QMXSMPack..CW_Sheet",
        "where SubKind=%d and RptTypeID=%d" % (kind, rpt),
    ]


def cash_rows(kind):
    return [
        "insert into CW_SheetC(KeyID,SecID,ZJTag,CashFlowID,SequNo,FixValue,IOTag)",
        "select KeyID,SecID,ZJTag,CashFlowID,SequNo,FixValue,IOTag",
        "from QMXSMPack..CW_SheetC",
        "where SubKind=%d and" % kind,
        "  KeyID in (select KeyID from QMXSMPack..CW_Sheet where SubKind=%d and RptTypeID=401)" % kind,
    ]


def report_by_id(kind):
    """Section E: the template's detail rows already carry the subject's KeyID."""
    def detail(table, head, cols_ins, cols_sel, rpt):
        return [
            "insert into %s(%s)" % (table, cols_ins),
            cols_sel,
            "from QMXSMPack..%s A" % table,
            "where A.SubKind=%d and" % kind,
            "  A.KeyID in (select KeyID from QMXSMPack..%s where SubKind=%d and RptTypeID=%d)" % (head, kind, rpt),
        ]
    sheet_cols = "KeyID,SecID,YMTag,ZJTag,FDTypeID,SubID,SequNo,FixValue"
    sheet_sel = "select A.KeyID,SecID,YMTag,ZJTag,FDTypeID, SubID, SequNo,FixValue"
    return (sheet_heads_b(kind)
            + [""] + detail("CW_BSheetS", "CW_BSheet", "KeyID, SecID, SubID, SequNo, ZJTag, DCTag",
                            "select A.KeyID, SecID, SubID, SequNo, ZJTag, DCTag", 1)
            + [""] + sheet_heads(kind, 101)
            + [""] + detail("CW_SheetS", "CW_Sheet", sheet_cols, sheet_sel, 101)
            + [""] + sheet_heads(kind, 401)
            + [""] + detail("CW_SheetS", "CW_Sheet", sheet_cols, sheet_sel, 401)
            + [""] + cash_rows(kind))


PRIV = [
    "insert into T_PrivGrp(KeyID, Code, Name, Remark, ParentID)",
    "select KeyID, Code, Name, Remark, ParentID",
    "from QMXSMPack.dbo.T_PrivGrp",
    "where KeyID not in (select KeyID from T_PrivGrp)",
    "",
    "insert into T_Priv(KeyID, Code, Name, PrivGrpID, ActionName, PrivMask, Remark, UserNo)",
    "select KeyID, Code, Name, PrivGrpID, ActionName, PrivMask, Remark, 0",
    "from QMXSMPack.dbo.T_Priv",
    "where KeyID not in (select KeyID from T_Priv)",
]

BILL_FORM = [
    "delete from RK_BillForm",
    "insert into RK_BillForm(KeyID,BillType,BillName,ColCount,CtrlLeft,CtrlTop,",
    "  RowSpacing,ColSpacing,CtrlWidth,BoDefault,LayoutName,FormName,FrozenCols)",
    "select KeyID,BillType,BillName,ColCount,CtrlLeft,CtrlTop,",
    "  RowSpacing,ColSpacing,CtrlWidth,BoDefault,LayoutName,FormName,FrozenCols",
    "from QMXSMPack.dbo.RK_BillForm",
    "",
    "delete from RK_BillFormS",
    "insert into RK_BillFormS(KeyID,CtrlNo,CtrlPos,OrderNo,CtrlType,CtrlState,FieldType,",
    "  FieldName,DefTitle,UDTitle,RowNo,ColNo,DefWidth,UDWidth,",
    "  DefVisible,BoVisible,MustVisible,BoNotNull)",
    "select KeyID,CtrlNo,CtrlPos,OrderNo,CtrlType,CtrlState,FieldType,",
    "  FieldName,DefTitle,UDTitle,RowNo,ColNo,DefWidth,UDWidth,",
    "  DefVisible,BoVisible,MustVisible,BoNotNull",
    "from QMXSMPack.dbo.RK_BillFormS",
]

BILL_TYPE = [
    "delete from T_BillType",
    "delete from T_BillTypeS",
    "insert into T_BillType select * from QMXSMPack..T_BillType",
    "insert into T_BillTypeS select * from QMXSMPack..T_BillTypeS",
]

DICT = [
    "delete from T_DictType",
    "delete from T_Dict",
    "insert into T_DictType select * from QMXSMPack..T_DictType",
    "insert into T_Dict select * from QMXSMPack..T_Dict",
]


def goods_sub_groups(stock, services, other_in, other_out):
    out = [
        "insert into T_GoodsSubGp(KeyID, Code, Name, GdAttrID, SRSubID, CBSubID,",
        "  CHSubID, WTSubID, TZSubID, ZPSubID, Closed)",
        "values(5, '0001', '库存商品类', 5, %d, %d, %d, %d, %d, %d, 0)" % stock,
    ]
    for key, code, name, ids in ((11, '0002', '服务劳务类', services), (12, '0003', '其他收入类', other_in),
                                 (13, '0004', '其他支出类', other_out)):
        out += [
            "insert into T_GoodsSubGp(KeyID, Code, Name, GdAttrID, SRSubID, CBSubID, Closed)",
            "values(%d, '%s', '%s', %d, %d, %d, 0)" % (key, code, name, key, ids[0], ids[1]),
        ]
    return out


COLUMNS = [
    "select A.Name",
    "from syscolumns A",
    "inner join sysobjects B on B.id=A.id",
    "where B.xtype='U' and B.name='##TableName'",
    "  and A.Name in",
    "  (",
    "    select C.Name",
    "    from [##DBName]..syscolumns C",
    "    inner join [##DBName]..sysobjects D on D.id=C.id",
    "    where D.xtype='U' and D.name='##TableName'",
    "  )",
    "order by A.ColID",
]

COPY_TABLE = [
    "insert into ##TableName(##FieldList)",
    "select ##FieldList",
    "from [##DBName]..##TableName",
]

SECTIONS = [
    ("CreateAccSetA", "CreateAccSetB", CREATE_ACC_SET),
    ("SubjectA", "SubjectB", SUBJECT_AB),
    ("SubjectC", "SubjectD", SUBJECT_CD),
    ("ReportA", "ReportB", report_by_code(0, 0)),
    ("ReportC", "ReportD", report_by_code(2, 0)),
    ("ReportE", "ReportF", report_by_id(3)),
    ("Priv_A", "Priv_B", PRIV),
    ("BillForm_A", "BillForm_B", BILL_FORM),
    ("BillType_A", "BillType_B", BILL_TYPE),
    ("Dict_A", "Dict_B", DICT),
    ("GdSubGp2001_A", "GdSubGp2001_B",
     goods_sub_groups((149, 154, 30, 33, 153, 157), (150, 156), (150, 156), (150, 156))),
    ("GdSubGp2006_A", "GdSubGp2006_B",
     goods_sub_groups((197, 210, 36, 37, 209, 222), (202, 211), (202, 211), (202, 211))),
    ("Columns_A", "Columns_B", COLUMNS),
    ("CopyTable_A", "CopyTable_B", COPY_TABLE),
]


def main():
    assert len(SUBJECT_CD) == 57
    assert len(report_by_code(0, 0)) == 47 and len(report_by_id(3)) == 38
    lines = list(HEADER)
    for start, end, body in SECTIONS:
        lines += ["--" + start] + body + ["--" + end, ""]
    with open(OUT, 'w', encoding='utf-8', newline='') as f:
        f.write('\r\n'.join(lines))


if __name__ == '__main__':
    main()

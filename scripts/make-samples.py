#!/usr/bin/python3
"""Builds the sample workbooks shipped in resources/Samples/.

Each sample shows something the import carries over well: number formats (dates, currency,
percentages), fonts, fills, borders, merged cells, several file formats, and a workbook whose
active sheet is not the first one.

Needs python3-xlsxwriter, and LibreOffice (soffice) for the OpenDocument sample.
Usage: scripts/make-samples.py [OUTPUT_FOLDER]   (default: resources/Samples beside this script)
"""
import csv
import datetime as dt
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

import xlsxwriter

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "resources", "Samples"))
FIXED_TIME = dt.datetime(2026, 1, 5, 9, 0, 0)


def new_workbook(path, title):
    wb = xlsxwriter.Workbook(path)
    wb.set_properties({"title": title, "author": "Tablora", "company": "Quenwick", "created": FIXED_TIME})
    return wb


def quarterly_sales(path):
    wb = new_workbook(path, "Quarterly sales")
    ws = wb.add_worksheet("Sales")
    title = wb.add_format({"bold": True, "font_size": 16, "font_name": "Arial", "font_color": "#1F3864",
                           "align": "center", "valign": "vcenter"})
    head = wb.add_format({"bold": True, "font_color": "#FFFFFF", "bg_color": "#2F5597", "border": 1,
                          "align": "center"})
    text = wb.add_format({"border": 1})
    money = wb.add_format({"num_format": "$#,##0.00", "border": 1})
    pct = wb.add_format({"num_format": "0.0%", "border": 1})
    total_text = wb.add_format({"bold": True, "top": 2, "bottom": 6, "left": 1, "right": 1, "bg_color": "#DDEBF7"})
    total_money = wb.add_format({"bold": True, "num_format": "$#,##0.00", "top": 2, "bottom": 6, "left": 1,
                                 "right": 1, "bg_color": "#DDEBF7"})

    ws.merge_range("A1:F1", "Quarterly Sales 2026", title)
    ws.set_row(0, 28)
    headers = ["Region", "Q1", "Q2", "Q3", "Q4", "Growth"]
    ws.write_row(2, 0, headers, head)
    rows = [
        ("North", 125000.5, 131250.75, 128400.0, 142980.25),
        ("South", 98000.0, 102500.0, 99875.5, 110230.0),
        ("East", 143210.1, 139000.0, 150320.45, 161000.0),
        ("West", 87500.0, 91800.3, 95000.0, 99999.99),
    ]
    for i, (region, *q) in enumerate(rows):
        r = 3 + i
        ws.write(r, 0, region, text)
        for c, v in enumerate(q):
            ws.write_number(r, 1 + c, v, money)
        ws.write_formula(r, 5, f"=E{r + 1}/B{r + 1}-1", pct, q[3] / q[0] - 1)
    last = 3 + len(rows)
    ws.write(last, 0, "Total", total_text)
    for c in range(4):
        col = "BCDE"[c]
        value = sum(row[1 + c] for row in rows)
        ws.write_formula(last, 1 + c, f"=SUM({col}4:{col}{last})", total_money, value)
    total_q1 = sum(r[1] for r in rows)
    total_q4 = sum(r[4] for r in rows)
    ws.write_formula(last, 5, f"=E{last + 1}/B{last + 1}-1",
                     wb.add_format({"bold": True, "num_format": "0.0%", "top": 2, "bottom": 6, "left": 1,
                                    "right": 1, "bg_color": "#DDEBF7"}), total_q4 / total_q1 - 1)
    ws.set_column("A:A", 12)
    ws.set_column("B:E", 14)
    ws.set_column("F:F", 9)
    wb.close()


def budget_with_summary_active(path):
    wb = new_workbook(path, "Household budget")
    detail = wb.add_worksheet("Details")
    summary = wb.add_worksheet("Summary")
    bold = wb.add_format({"bold": True})
    head = wb.add_format({"bold": True, "bg_color": "#E2EFDA", "bottom": 2})
    date = wb.add_format({"num_format": "dd mmm yyyy"})
    eur = wb.add_format({"num_format": "\u20ac#,##0.00;[Red]-\u20ac#,##0.00"})

    detail.write_row(0, 0, ["Date", "Item", "Amount"], head)
    items = [
        (dt.date(2026, 1, 3), "Rent", -950.0),
        (dt.date(2026, 1, 5), "Salary", 2840.0),
        (dt.date(2026, 1, 9), "Groceries", -212.45),
        (dt.date(2026, 1, 17), "Electricity", -78.9),
        (dt.date(2026, 1, 28), "Refund", 35.5),
    ]
    for i, (d, name, amount) in enumerate(items, start=1):
        detail.write_datetime(i, 0, dt.datetime.combine(d, dt.time()), date)
        detail.write(i, 1, name)
        detail.write_number(i, 2, amount, eur)
    detail.set_column("A:A", 13)
    detail.set_column("B:B", 14)
    detail.set_column("C:C", 14)

    banner = wb.add_format({"bold": True, "italic": True, "font_size": 14, "font_color": "#375623",
                            "align": "center", "bg_color": "#C6E0B4", "border": 2})
    summary.merge_range("A1:B1", "January 2026", banner)
    income = sum(a for _, _, a in items if a > 0)
    spending = sum(a for _, _, a in items if a < 0)
    summary.write("A2", "Income", bold)
    summary.write_formula("B2", "=SUMIF(Details!C2:C6,\">0\")", eur, income)
    summary.write("A3", "Spending", bold)
    summary.write_formula("B3", "=SUMIF(Details!C2:C6,\"<0\")", eur, spending)
    summary.write("A4", "Saved", bold)
    summary.write_formula("B4", "=B2+B3", wb.add_format({"num_format": eur.num_format, "bold": True, "top": 1}),
                          income + spending)
    summary.write("A5", "Savings rate", bold)
    summary.write_formula("B5", "=B4/B2", wb.add_format({"num_format": "0%"}), (income + spending) / income)
    summary.set_column("A:A", 14)
    summary.set_column("B:B", 16)
    summary.activate()
    wb.close()


def project_plan_xlsm(path):
    # A macro-enabled workbook without macros: written as a workbook, then given the
    # macro-enabled content type that the .xlsm extension requires.
    plain = path + ".tmp.xlsx"
    wb = new_workbook(plain, "Project plan")
    ws = wb.add_worksheet("Plan")
    head = wb.add_format({"bold": True, "font_name": "Calibri", "font_color": "#FFFFFF", "bg_color": "#C55A11",
                          "border": 1, "text_wrap": True, "valign": "top"})
    cell = wb.add_format({"border": 1})
    day = wb.add_format({"border": 1, "num_format": "yyyy-mm-dd"})
    pct = wb.add_format({"border": 1, "num_format": "0%"})
    done = wb.add_format({"border": 1, "num_format": "0%", "bg_color": "#C6EFCE", "font_color": "#006100"})
    ws.write_row(0, 0, ["Task", "Owner", "Start", "Finish", "Days", "Done"], head)
    tasks = [
        ("Gather requirements", "Ana", dt.date(2026, 2, 2), dt.date(2026, 2, 13), 1.0),
        ("Design", "Bo", dt.date(2026, 2, 16), dt.date(2026, 3, 6), 0.6),
        ("Build", "Chen", dt.date(2026, 3, 9), dt.date(2026, 4, 17), 0.25),
        ("Test & release", "Dana", dt.date(2026, 4, 20), dt.date(2026, 5, 8), 0.0),
    ]
    for i, (task, owner, start, finish, share) in enumerate(tasks, start=1):
        ws.write(i, 0, task, cell)
        ws.write(i, 1, owner, cell)
        ws.write_datetime(i, 2, dt.datetime.combine(start, dt.time()), day)
        ws.write_datetime(i, 3, dt.datetime.combine(finish, dt.time()), day)
        ws.write_formula(i, 4, f"=D{i + 1}-C{i + 1}+1", cell, (finish - start).days + 1)
        ws.write_number(i, 5, share, done if share == 1.0 else pct)
    ws.set_column("A:A", 20)
    ws.set_column("B:B", 8)
    ws.set_column("C:D", 12)
    wb.close()
    with zipfile.ZipFile(plain) as src, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as dst:
        for info in src.infolist():
            data = src.read(info)
            if info.filename == "[Content_Types].xml":
                data = data.replace(b"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
                                    b"application/vnd.ms-excel.sheet.macroEnabled.main+xml")
            dst.writestr(info, data)
    os.remove(plain)


def staff_directory_ods(path):
    work = tempfile.mkdtemp(prefix="tablora-samples-")
    try:
        source = os.path.join(work, os.path.splitext(os.path.basename(path))[0] + ".xlsx")
        wb = new_workbook(source, "Staff directory")
        ws = wb.add_worksheet("Staff")
        title = wb.add_format({"bold": True, "font_size": 13, "font_name": "Liberation Serif", "align": "center",
                               "bg_color": "#FFF2CC", "border": 1})
        head = wb.add_format({"bold": True, "underline": 1, "border": 1})
        cell = wb.add_format({"border": 1})
        joined = wb.add_format({"border": 1, "num_format": "d mmmm yyyy"})
        ws.merge_range("A1:D1", "Staff Directory", title)
        ws.write_row(1, 0, ["Name", "Department", "Extension", "Joined"], head)
        people = [
            ("Amelia Hart", "Finance", 4102, dt.date(2019, 4, 1)),
            ("Bruno Costa", "Sales", 4217, dt.date(2021, 9, 13)),
            ("Chloé Martin", "Research", 4330, dt.date(2023, 1, 9)),
            ("Dmitri Orlov", "Support", 4455, dt.date(2024, 11, 25)),
        ]
        for i, (name, dept, ext, when) in enumerate(people, start=2):
            ws.write(i, 0, name, cell)
            ws.write(i, 1, dept, cell)
            ws.write_number(i, 2, ext, cell)
            ws.write_datetime(i, 3, dt.datetime.combine(when, dt.time()), joined)
        ws.set_column("A:A", 16)
        ws.set_column("B:B", 12)
        ws.set_column("C:C", 10)
        ws.set_column("D:D", 18)
        wb.close()
        profile = "file://" + os.path.join(work, "profile")
        subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "ods",
                        "--outdir", work, source], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=180)
        shutil.copyfile(os.path.splitext(source)[0] + ".ods", path)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def inventory_csv(path):
    rows = [
        ["SKU", "Description", "Quantity", "Unit price", "Last counted"],
        ["A-100", "Widget, small", "120", "2.50", "2026-01-12"],
        ["A-200", "Widget, large", "48", "4.75", "2026-01-12"],
        ["B-310", "Gasket \"heavy duty\"", "300", "0.35", "2026-01-14"],
        ["C-020", "Bracket", "0", "12.00", "2026-01-15"],
    ]
    with open(path, "w", newline="", encoding="utf-8") as f:
        csv.writer(f, lineterminator="\r\n").writerows(rows)


def main():
    os.makedirs(OUT, exist_ok=True)
    quarterly_sales(os.path.join(OUT, "1 Quarterly Sales.xlsx"))
    budget_with_summary_active(os.path.join(OUT, "2 Household Budget.xlsx"))
    project_plan_xlsm(os.path.join(OUT, "3 Project Plan.xlsm"))
    staff_directory_ods(os.path.join(OUT, "4 Staff Directory.ods"))
    inventory_csv(os.path.join(OUT, "5 Inventory.csv"))
    print("Samples written to", OUT)


if __name__ == "__main__":
    main()

// Test-only: lets a journey build one request kit inside the page (the
// platform's random ids, the page's fonts under its content-security policy,
// ExcelJS's browser build) and take the files out for outside readers.
// Installed only on pages served by the test host.

interface KitPageResult {
  requestId: string;
  files: { name: string; base64: string }[];
}

declare global {
  interface Window {
    __calverondRequestKitTest?: { writeKit(): Promise<KitPageResult> };
  }
}

function base64(bytes: Uint8Array): string {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s);
}

export function installRequestKitTestHooks(): void {
  window.__calverondRequestKitTest = {
    async writeKit() {
      const [
        { buildSubmissionRequest, newRequestId, requestFileText },
        { describeRequiredDoc },
        { renderRequestLetterPdf, renderRequestChecklistPdf },
        { writeIntakeSheet },
        { planRequestKits },
      ] = await Promise.all([
        import('../exchange/submission_request'),
        import('../rules/required_docs'),
        import('./request_letter'),
        import('../exchange/intake_sheet_write'),
        import('./request_kits'),
      ]);
      const ctx = { ledger: 'yes', publicWorks: true, exclusiveRequired: 'unknown', specifiedSkilledCount: 0 } as const;
      const docs = ['ledger_company', 'worker_roster', 'health_check', 'work_quals', 'vehicles'].map((k) => describeRequiredDoc(k, ctx)!);
      const createdAt = '2026-12-01';
      const request = buildSubmissionRequest({
        requestId: newRequestId(createdAt),
        createdAt,
        dueDate: '2026-12-15',
        determination: { ledger: 'yes', ledgerReasonForSubs: '公共工事のため' },
        company: { docs, exclusiveRequired: 'unknown' },
        project: {
          name: '見本ビル新築工事',
          client_name: '見本市',
          site_address: '東京都千代田区1-1',
          start_date: '2026-04-01',
          end_date: '2027-03-31',
          public_works: true,
          building_ichishiki: null,
        },
        prime: { company_name: '元請建設株式会社', license_number: '大臣（特-1）第1号' },
        requester: { company_name: '元請建設株式会社', person: '担当 花子', phone: '03-1111-2222', email: '', submit_to: '現場事務所' },
        target: {
          company_name: '株式会社 見本工業',
          role: '1次',
          parent_company_name: '元請建設株式会社',
          contract_amount: 0,
          contract_date: '',
          work_content: '鉄筋工事',
          work_start_date: '',
          work_end_date: '',
        },
        note: '期限までにお願いします',
      });
      const [plan] = planRequestKits('/kit', [{ companyId: 1, request, templates: [] }], []);
      const sheetDocs = request.docs.filter((d) => d.requested && d.collect === 'sheet').map((d) => d.title);
      const files: [string, Uint8Array][] = [
        [plan.letter, await renderRequestLetterPdf(request)],
        [plan.checklist, await renderRequestChecklistPdf({ request, mode: 'request', items: [], sheetDocs, issuedOn: createdAt })],
        [
          plan.intake,
          await writeIntakeSheet({
            projectName: request.project.name,
            requesterName: request.requester.company_name,
            createdAt,
            companyName: request.target.company_name,
            note: request.note,
            request,
          }),
        ],
        [plan.requestFile, new TextEncoder().encode(requestFileText(request))],
      ];
      return { requestId: request.request_id, files: files.map(([path, bytes]) => ({ name: path.slice('/kit/'.length), base64: base64(bytes) })) };
    },
  };
}

// Sample documents for the catalogue's thumbnails: each kind drawn from a
// fixed sample project, so a card shows what the output looks like before
// anything is typed.
import { todayIso } from '../data/dates';
import { renderInspectionSheetPdf, isInspectionKind } from './inspection_sheets';
import { isPostingKind, renderPostingPdf } from './postings';
import { SAMPLE_COMPANY_NAME, SAMPLE_PROJECT, type SampleItem } from './sample_item';
import { renderSignSample } from './sign_sample';
import { renderPermitSignPdf, renderRousaiSignPdf, renderWorkChiefSignPdf } from './statutory_boards';

export { SAMPLE_COMPANY_NAME, SAMPLE_PROJECT, type SampleItem } from './sample_item';

export async function renderSample(item: SampleItem, today: string = todayIso()): Promise<Uint8Array> {
  switch (item.source) {
    case 'sign':
      return await renderSignSample(item);
    case 'inspection': {
      if (!isInspectionKind(item.kind)) throw new Error(`点検表の種類が不明です: ${String(item.kind)}`);
      const [year, month] = today.split('-').map(Number);
      return await renderInspectionSheetPdf({
        kind: item.kind,
        year,
        month,
        projectName: SAMPLE_PROJECT.project_name,
        companyName: SAMPLE_COMPANY_NAME,
        target: '',
        designatedInspector: '',
      });
    }
    case 'posting': {
      if (!isPostingKind(item.kind)) throw new Error(`掲示物の種類が不明です: ${String(item.kind)}`);
      return await renderPostingPdf({
        kind: item.kind,
        projectName: SAMPLE_PROJECT.project_name,
        companyName: SAMPLE_COMPANY_NAME,
        target: '',
        primaryName: '',
        primaryContact: '',
        deputyName: '',
        deputyContact: '',
        power: '',
        faces: 1,
        siteAddress: '',
        primeName: '',
        siteAgent: '',
      });
    }
    case 'legal':
      if (item.kind === 'permit_sign') {
        return await renderPermitSignPdf({
          companyName: SAMPLE_COMPANY_NAME,
          representative: SAMPLE_PROJECT.site_agent,
          engineerTitle: '主任技術者',
          engineerName: '',
          engineerExclusive: '',
          engineerQual: '',
          certificateNumber: '',
          licenseType: '',
          licenseTrades: '',
          licenseNumber: '',
          licenseDate: '',
          projectName: SAMPLE_PROJECT.project_name,
        });
      }
      if (item.kind === 'rousai_sign') {
        return await renderRousaiSignPdf({
          establishedOn: '',
          insuranceNumber: '',
          period: '',
          employerAddress: '',
          employerName: SAMPLE_COMPANY_NAME,
          clientName: '',
          agentName: '',
          projectName: SAMPLE_PROJECT.project_name,
        });
      }
      return await renderWorkChiefSignPdf({ projectName: SAMPLE_PROJECT.project_name, primeName: SAMPLE_COMPANY_NAME, rows: [], postedOn: '' });
  }
}

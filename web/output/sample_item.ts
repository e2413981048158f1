// The fixed sample project every catalogue picture is drawn from, and the
// catalogue card as the samples see it.
export type { CatalogueItem as SampleItem } from './sign_catalogue';

export const SAMPLE_COMPANY_NAME = '（見本）基礎工業';

export const SAMPLE_PROJECT = {
  project_name: '見本工事',
  prime_contractor: SAMPLE_COMPANY_NAME,
  site_agent: '見本 太郎',
  site_address: '',
  client_name: '',
  start_date: '',
  end_date: '',
} as const;

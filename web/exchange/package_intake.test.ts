import { describe, expect, it } from 'vitest';
import { documentIssues } from '../rules/return_checks';
import { buildSubmissionPackage, parsePackageText, packageText } from './package';
import { packageToIntake } from './package_intake';

describe('packageToIntake', () => {
  it('a package read back from its file becomes the data the checks read', () => {
    const pkg = buildSubmissionPackage({
      company: { company_name: '見本工業', representative: '見本 一郎' },
      workers: [
        {
          worker: { last_name: '見本', first_name: '太郎' },
          qualifications: [{ qualification_name: '玉掛け技能講習' }],
          foreign: { residence_status: '特定技能1号' },
        },
      ],
      assignment: { work_content: '鉄筋工事' },
      response: { request_id: 'REQ-1', answers: { machinery_planned: 'あり' } },
      siteRecords: { vehicles: [{ vehicle_name: 'ライトバン' }] },
    });
    const read = parsePackageText(packageText(pkg));
    expect(read.errors).toEqual([]);
    const intake = packageToIntake(read.pkg);
    expect(intake.company.company_name).toBe('見本工業');
    expect(intake.assignment?.work_content).toBe('鉄筋工事');
    expect(intake.workers[0].qualifications[0].qualification_name).toBe('玉掛け技能講習');
    expect(intake.workers[0].foreign?.residence_status).toBe('特定技能1号');
    expect(intake.siteRecords.vehicles[0].vehicle_name).toBe('ライトバン');
    expect(intake.answers.machinery_planned).toBe('あり');
    expect(intake.machines).toEqual([]);
    const check = documentIssues({ docs: [{ key: 'machinery', requested: true, title: '持込機械' }] }, intake, [], '2026-05-01');
    expect(check.issues.map((i) => i.item)).toEqual(['持込機械（1台以上）']);
  });

  it('a package without response or machines gives empty answers and machines', () => {
    const pkg = buildSubmissionPackage({ company: { company_name: 'A' }, workers: [] });
    const intake = packageToIntake({ ...pkg, response: null, machines: undefined as never });
    expect(intake.answers).toEqual({});
    expect(intake.machines).toEqual([]);
    expect(packageToIntake(null).workers).toEqual([]);
  });
});

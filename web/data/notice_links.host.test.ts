// Where a notice or a request leads, through the real host.
import { beforeAll, describe, expect, test } from 'vitest';
import { getDb } from './connection';
import { primeRequestId } from './db_projects';
import { projectOfRequest, resolveNoticeDestination } from './notice_links';
import { seedCompany, seedProject, uniqueName } from './testing/seed';
import { useSharedHost } from './testing/hosts';

beforeAll(() => useSharedHost());

async function insert(sql: string, values: (string | number)[]): Promise<number> {
  const db = await getDb();
  return Number((await db.execute(sql, values)).lastInsertId);
}

async function request(projectId: number): Promise<{ id: number; requestId: string }> {
  const requestId = uniqueName('REQ-');
  const id = await insert(
    "INSERT INTO submission_requests (request_id, project_id, company_id, status, request_json) VALUES ($1, $2, $3, 'incomplete', '{}')",
    [requestId, projectId, await seedCompany()],
  );
  return { id, requestId };
}

const item = (requestId: string) => insert("INSERT INTO request_items (request_id, item_key, label) VALUES ($1, $2, '書類')", [requestId, uniqueName('k')]);

describe('projectOfRequest', () => {
  test('the project of the request with that request id, or null', async () => {
    const projectId = await seedProject();
    const { requestId } = await request(projectId);
    expect((await projectOfRequest(requestId))?.id).toBe(projectId);
    expect(await projectOfRequest(uniqueName('none-'))).toBeNull();
    expect(await projectOfRequest("' OR 1=1 --")).toBeNull();
  });
});

describe('resolveNoticeDestination', () => {
  test('each prefix leads to its project and tab', async () => {
    const projectId = await seedProject();
    const { id, requestId } = await request(projectId);
    const copyId = await insert("INSERT INTO request_attachments (request_id, doc_key, file_name) VALUES ($1, 'doc', 'a.pdf')", [requestId]);
    const itemId = await item(requestId);
    const vehicleId = await insert("INSERT INTO project_vehicles (project_id, vehicle_name) VALUES ($1, 'トラック')", [projectId]);
    const machineId = await insert("INSERT INTO project_machines (project_id, machine_name) VALUES ($1, 'クレーン')", [projectId]);
    const cases: [string, string][] = [
      [`request-${id}`, 'requests'],
      [`copy-${copyId}`, 'requests'],
      [`item-${itemId}`, 'requests'],
      [`vehicle-${vehicleId}-車検`, 'bring-ins'],
      [`machine-${machineId}-年次の自主検査`, 'bring-ins'],
    ];
    for (const [alertId, tab] of cases) {
      const found = await resolveNoticeDestination(alertId);
      expect({ alertId, project: found?.project.id, tab: found?.tab }).toEqual({ alertId, project: projectId, tab });
    }
  });

  test("a prime contractor's own item leads to the project named in its request id", async () => {
    const projectId = await seedProject();
    const itemId = await item(primeRequestId(projectId));
    expect(await resolveNoticeDestination(`item-${itemId}`)).toMatchObject({ project: { id: projectId }, tab: 'requests' });
  });

  test.each([
    // No row behind the id.
    ['request-99999999'],
    ['copy-99999999'],
    ['item-99999999'],
    ['vehicle-99999999-車検'],
    ['machine-99999999-保険'],
    // Not one of ours, or malformed.
    ['qual-1'],
    ['pellumo-copy-1'],
    ['request-1e3'],
    ['request-'],
    ['request--1'],
    ['request-1 OR 1=1'],
    ["request-1'; DROP TABLE projects; --"],
    ['vehicle-1'],
    ['machine-x-保険'],
    ['request-99999999999999999999999'],
    [''],
  ])('%s → null', async (alertId) => {
    expect(await resolveNoticeDestination(alertId)).toBeNull();
  });

  test('prime items with a malformed or unknown project id give null', async () => {
    for (const requestId of ['prime-12abc', 'prime-', 'prime-99999999']) {
      const itemId = await item(requestId);
      expect(await resolveNoticeDestination(`item-${itemId}`)).toBeNull();
    }
  });
});
